// Astro's icons: hexadecimal text from SQLite, then either a keyed archive
// of an image (usually holding TIFF data) or plain image file data, always
// decoded and written again as a fresh PNG. Every step has a size limit,
// since the bytes come from someone else's file.

#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include "base/PropertyList.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/RuntimeLibrary.h"
#include "import/AstroImport.h"

namespace AstroImport {
namespace {

// 8 MiB, checked in png() before any parsing.
constexpr std::size_t kMaxIconBytes = 8 << 20;
// Bounds the pixel memory too: 2048 x 2048 pixels at 4 bytes each make 16 MiB.
constexpr std::uint32_t kMaxSide = 2048;
// Used twice: as the largest "$objects" array accepted, and as the number of nodes the walk
// through it may visit.
constexpr std::size_t kMaxArchiveObjects = 10000;

// The form the decoders share and encodePng() expects: 4 bytes per pixel in the order R, G, B, A,
// top row first, with no padding between rows.
struct Bitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> rgba;
};

// Decoders ask this before they allocate pixels. The parameters are 64 bits wide so that a
// negative size from a library, once cast, becomes a huge number and is refused.
bool fits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// The size is passed in because a magic may contain zero bytes, where strlen would stop early.
bool startsWith(const std::string& bytes, const char* magic, std::size_t size) {
    return bytes.size() >= size && std::memcmp(bytes.data(), magic, size) == 0;
}

// The image libraries are loaded when the first icon is converted, not at
// every start of the program; without one, its icons are not converted.
struct PngCalls {
    // Each pointer takes its type from the library's own header, so calls through it are checked
    // like direct ones.
    decltype(&png_image_begin_read_from_memory) beginRead = nullptr;
    decltype(&png_image_finish_read) finishRead = nullptr;
    decltype(&png_image_write_to_memory) writeToMemory = nullptr;
    decltype(&png_image_free) free = nullptr;
};
struct JpegCalls {
    decltype(&tjInitDecompress) init = nullptr;
    decltype(&tjDecompressHeader3) header = nullptr;
    decltype(&tjDecompress2) decompress = nullptr;
    decltype(&tjDestroy) destroy = nullptr;
};
// The open options tie the message handlers and the memory limit to one TIFF handle, leaving
// libtiff's process-wide settings alone.
struct TiffCalls {
    decltype(&TIFFOpenOptionsAlloc) optionsAlloc = nullptr;
    decltype(&TIFFOpenOptionsFree) optionsFree = nullptr;
    decltype(&TIFFOpenOptionsSetErrorHandlerExtR) setErrorHandler = nullptr;
    decltype(&TIFFOpenOptionsSetWarningHandlerExtR) setWarningHandler = nullptr;
    decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) setMaxAlloc = nullptr;
    decltype(&TIFFClientOpenExt) open = nullptr;
    decltype(&TIFFClose) close = nullptr;
    decltype(&TIFFGetField) getField = nullptr;
    decltype(&TIFFReadRGBAImageOriented) readRgba = nullptr;
};

// The static is set on the first call and reused afterwards, a failed load included, so the
// returned pointer stays valid. Callers must handle null. This overload without arguments is
// separate from the public png(bytes) at the end.
const PngCalls* png() {
    static const auto loaded = RuntimeLibrary::load<PngCalls>("libpng16.so.16", [](void* library, PngCalls& calls) {
        using RuntimeLibrary::bind;
        return bind(library, calls.beginRead, "png_image_begin_read_from_memory") &&
               bind(library, calls.finishRead, "png_image_finish_read") &&
               bind(library, calls.writeToMemory, "png_image_write_to_memory") &&
               bind(library, calls.free, "png_image_free");
    });
    return loaded ? &*loaded : nullptr;
}

const JpegCalls* jpeg() {
    static const auto loaded = RuntimeLibrary::load<JpegCalls>("libturbojpeg.so.0", [](void* library, JpegCalls& calls) {
        using RuntimeLibrary::bind;
        return bind(library, calls.init, "tjInitDecompress") && bind(library, calls.header, "tjDecompressHeader3") &&
               bind(library, calls.decompress, "tjDecompress2") && bind(library, calls.destroy, "tjDestroy");
    });
    return loaded ? &*loaded : nullptr;
}

// The callback reports success only when every function is bound, so decodeTiff() need not test
// the pointers one by one.
const TiffCalls* tiff() {
    static const auto loaded = RuntimeLibrary::load<TiffCalls>("libtiff.so.6", [](void* library, TiffCalls& calls) {
        using RuntimeLibrary::bind;
        return bind(library, calls.optionsAlloc, "TIFFOpenOptionsAlloc") &&
               bind(library, calls.optionsFree, "TIFFOpenOptionsFree") &&
               bind(library, calls.setErrorHandler, "TIFFOpenOptionsSetErrorHandlerExtR") &&
               bind(library, calls.setWarningHandler, "TIFFOpenOptionsSetWarningHandlerExtR") &&
               bind(library, calls.setMaxAlloc, "TIFFOpenOptionsSetMaxSingleMemAlloc") &&
               bind(library, calls.open, "TIFFClientOpenExt") && bind(library, calls.close, "TIFFClose") &&
               bind(library, calls.getField, "TIFFGetField") &&
               bind(library, calls.readRgba, "TIFFReadRGBAImageOriented");
    });
    return loaded ? &*loaded : nullptr;
}

bool isPng(const std::string& bytes) { return startsWith(bytes, "\x89PNG\r\n\x1a\n", 8); }
bool isJpeg(const std::string& bytes) { return startsWith(bytes, "\xff\xd8\xff", 3); }
// Little-endian files start with II, 42, 0 and big-endian ones with MM, 0, 42; the asterisk is the
// byte 42.
bool isTiff(const std::string& bytes) {
    return startsWith(bytes, "II*\0", 4) || startsWith(bytes, "MM\0*", 4);
}

std::optional<Bitmap> decodePng(const std::string& bytes) {
    const PngCalls* calls = png();
    if (!calls) return std::nullopt;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // This reads just the header and keeps pointing into bytes, which must stay unchanged until
    // finishRead. The size can thus be refused before any pixel is decoded.
    if (!calls->beginRead(&image, bytes.data(), bytes.size())) return std::nullopt;
    if (!fits(image.width, image.height)) {
        // After a successful beginRead the image owns libpng's read state, so leaving before
        // finishRead has to free it.
        calls->free(&image);
        return std::nullopt;
    }
    // Must be set before PNG_IMAGE_SIZE, which depends on it: a 16 x 16 icon needs 16 * 16 * 4 =
    // 1024 bytes. It also makes finishRead convert palette, grey or 16-bit images to RGBA.
    image.format = PNG_FORMAT_RGBA;
    Bitmap bitmap{image.width, image.height, std::vector<unsigned char>(PNG_IMAGE_SIZE(image))};
    if (!calls->finishRead(&image, nullptr, bitmap.rgba.data(), 0, nullptr)) {
        calls->free(&image);
        return std::nullopt;
    }
    return bitmap;
}

std::optional<Bitmap> decodeJpeg(const std::string& bytes) {
    const JpegCalls* calls = jpeg();
    if (!calls) return std::nullopt;
    // The handle is destroyed on each return below, including the early ones.
    std::unique_ptr<void, int (*)(tjhandle)> handle(calls->init(), calls->destroy);
    if (!handle) return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colors = 0;
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (calls->header(handle.get(), data, bytes.size(), &width, &height, &subsampling, &colors) != 0 ||
        !fits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return std::nullopt;
    Bitmap bitmap{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                  std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 4)};
    // A pitch of 0 means tightly packed rows of width * 4 bytes. JPEG has no alpha, so TJPF_RGBA
    // fills it in as opaque.
    if (calls->decompress(handle.get(), data, bytes.size(), bitmap.rgba.data(), width, 0, height, TJPF_RGBA, 0) != 0)
        return std::nullopt;
    return bitmap;
}

// libtiff reads from memory through these callbacks.
struct TiffSource {
    // A reference, not a copy: the string must outlive the TIFF handle that reads through it.
    const std::string& bytes;
    toff_t offset = 0;
};

// Reads short at the end: with 10 bytes, offset 8 and size 4, it copies 2 and the next call
// returns 0. Testing the offset first matters, as a seek may have gone past the end and the
// unsigned subtraction would wrap.
tsize_t tiffRead(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    if (size < 0 || source->offset >= source->bytes.size()) return 0;
    auto n = std::min<toff_t>(static_cast<toff_t>(size), source->bytes.size() - source->offset);
    std::memcpy(buffer, source->bytes.data() + source->offset, n);
    source->offset += n;
    return static_cast<tsize_t>(n);
}
tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) { return -1; }
// Offsets are unsigned, so a step back arrives as a wrapped value and the addition wraps it right
// again: 100 plus -4 gives 96. A position past the end is accepted here and simply reads as
// nothing.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    toff_t base = whence == SEEK_CUR ? source->offset : whence == SEEK_END ? source->bytes.size() : 0;
    source->offset = base + offset;
    return source->offset;
}
// Nothing to release, since decodeTiff() owns the source.
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }
// Returning 0 says that no mapping is available, so libtiff goes through tiffRead instead.
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}
// Damaged input is expected here; libtiff's complaints would only be noise.
int tiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

std::optional<Bitmap> decodeTiff(const std::string& bytes) {
    const TiffCalls* calls = tiff();
    if (!calls) return std::nullopt;
    // Declared before the file handle and so destroyed after it; closing the TIFF may still call
    // back with this source.
    TiffSource source{bytes};
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(calls->optionsAlloc(), calls->optionsFree);
    if (!options) return std::nullopt;
    calls->setErrorHandler(options.get(), tiffQuiet, nullptr);
    calls->setWarningHandler(options.get(), tiffQuiet, nullptr);
    // At most 64 MiB for any single allocation libtiff makes for this file, since sizes written in
    // a damaged file could ask for far more.
    calls->setMaxAlloc(options.get(), 64 << 20);
    // In the mode, "r" opens for reading and "m" turns memory mapping off. The name "icon" is just
    // a label for messages.
    std::unique_ptr<TIFF, void (*)(TIFF*)> file(calls->open("icon", "rm", &source, tiffRead, tiffWrite, tiffSeek,
                                                            tiffClose, tiffSize, tiffMap, tiffUnmap, options.get()),
                                                calls->close);
    if (!file) return std::nullopt;
    std::uint32_t width = 0, height = 0;
    // getField returns 0 when a tag is missing, which ends the decoding before the raster is
    // allocated.
    if (!calls->getField(file.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !calls->getField(file.get(), TIFFTAG_IMAGELENGTH, &height) || !fits(width, height))
        return std::nullopt;
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
    // The orientation is given because libtiff's plain RGBA call puts the bottom row first, which
    // would turn the icon upside down. The final 0 lets libtiff carry on after a read error where
    // it can.
    if (!calls->readRgba(file.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
        return std::nullopt;
    Bitmap bitmap{width, height, {}};
    bitmap.rgba.reserve(raster.size() * 4);
    // Each pixel is one 32-bit number with red in the lowest byte: 0xFF332211 becomes 11, 22, 33,
    // FF. The macros shift rather than read memory, so the machine's byte order does not matter.
    for (std::uint32_t pixel : raster) {
        bitmap.rgba.push_back(static_cast<unsigned char>(TIFFGetR(pixel)));
        bitmap.rgba.push_back(static_cast<unsigned char>(TIFFGetG(pixel)));
        bitmap.rgba.push_back(static_cast<unsigned char>(TIFFGetB(pixel)));
        bitmap.rgba.push_back(static_cast<unsigned char>(TIFFGetA(pixel)));
    }
    return bitmap;
}

// The leading bytes alone choose the decoder; a file name or declared type plays no part, and any
// other format gives nothing.
std::optional<Bitmap> decode(const std::string& bytes) {
    if (isPng(bytes)) return decodePng(bytes);
    if (isTiff(bytes)) return decodeTiff(bytes);
    if (isJpeg(bytes)) return decodeJpeg(bytes);
    return std::nullopt;
}

std::optional<std::string> encodePng(const Bitmap& bitmap) {
    const PngCalls* calls = png();
    if (!calls) return std::nullopt;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = bitmap.width;
    image.height = bitmap.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // A first call without a buffer measures the PNG.
    if (!calls->writeToMemory(&image, nullptr, &size, 0, bitmap.rgba.data(), 0, nullptr)) return std::nullopt;
    // On the second call size goes in as the buffer's capacity and comes back as the length
    // written, hence the resize afterwards.
    std::string out(size, '\0');
    if (!calls->writeToMemory(&image, out.data(), &size, 0, bitmap.rgba.data(), 0, nullptr))
        return std::nullopt;
    out.resize(size);
    return out;
}

const PropertyList::Calls& plist() { return PropertyList::calls(); }

using Plist = std::unique_ptr<void, void (*)(plist_t)>;

// A missing node or one of another type gives an empty string, so callers can compare the result
// with an expected name without checking the node first. The library allocates the text, and it is
// freed here once copied.
std::string stringValue(plist_t node) {
    if (!node || plist().nodeType(node) != PLIST_STRING) return {};
    char* text = nullptr;
    plist().stringValue(node, &text);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// The object a UID node points at in "$objects", or the node itself.
plist_t follow(plist_t objects, plist_t node) {
    // Values stored in place pass through unchanged, so callers need not know which kind they
    // hold.
    if (!node || plist().nodeType(node) != PLIST_UID) return node;
    std::uint64_t index = 0;
    plist().uidValue(node, &index);
    // An index outside the array gives null, which callers have to expect: with 5 objects, 4 is
    // the last valid index. One step is taken; a UID found at the target is not followed further.
    return index < plist().arraySize(objects) ? plist().arrayItem(objects, static_cast<std::uint32_t>(index))
                                                 : nullptr;
}

// The image file data of the first bitmap representation of an archived
// image, found by walking the archive from its root; none when the bytes are
// not a keyed archive whose root is an image.
std::optional<std::string> archivedImage(const std::string& bytes) {
    if (!startsWith(bytes, "bplist00", 8)) return std::nullopt;
    plist_t parsed = nullptr;
    plist().fromBinary(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    // Owns the whole tree. The other nodes in this function are borrowed from it, so the image
    // data is returned as a copy.
    Plist archive(parsed, plist().free);
    if (!parsed || plist().nodeType(parsed) != PLIST_DICT) return std::nullopt;
    if (stringValue(plist().dictItem(parsed, "$archiver")) != "NSKeyedArchiver") return std::nullopt;
    plist_t objects = plist().dictItem(parsed, "$objects");
    plist_t top = plist().dictItem(parsed, "$top");
    // The object count is limited before the first reference is followed.
    if (!objects || plist().nodeType(objects) != PLIST_ARRAY || plist().arraySize(objects) > kMaxArchiveObjects ||
        !top || plist().nodeType(top) != PLIST_DICT)
        return std::nullopt;
    plist_t root = follow(objects, plist().dictItem(top, "root"));
    if (!root || plist().nodeType(root) != PLIST_DICT) return std::nullopt;
    // An archived object names its class through a reference to another dictionary, whose
    // "$classname" holds the text.
    plist_t rootClass = follow(objects, plist().dictItem(root, "$class"));
    if (!rootClass || plist().nodeType(rootClass) != PLIST_DICT ||
        stringValue(plist().dictItem(rootClass, "$classname")) != "NSImage")
        return std::nullopt;

    // Depth first, in the archive's own order; each node once, so cycles end.
    std::vector<plist_t> stack{root};
    std::set<plist_t> seen;
    while (!stack.empty() && seen.size() < kMaxArchiveObjects) {
        plist_t node = stack.back();
        stack.pop_back();
        // Skips null from a dangling reference as well as nodes met before. Objects can refer to
        // one another, so without this an image and its parts pointing back at it would go round
        // until the limit.
        if (!node || !seen.insert(node).second) continue;
        std::vector<plist_t> children;
        switch (plist().nodeType(node)) {
        case PLIST_DATA: {
            char* data = nullptr;
            std::uint64_t length = 0;
            plist().dataValue(node, &data, &length);
            std::string blob(data ? data : "", data ? length : 0);
            std::free(data);
            // The first blob with a known image signature ends the walk; other data, such as a
            // colour profile, is passed over.
            if (isPng(blob) || isTiff(blob) || isJpeg(blob)) return blob;
            break;
        }
        case PLIST_ARRAY:
            for (std::uint32_t i = 0; i < plist().arraySize(node); ++i)
                children.push_back(follow(objects, plist().arrayItem(node, i)));
            break;
        case PLIST_DICT: {
            plist_dict_iter it = nullptr;
            plist().dictNewIter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist().dictNextItem(node, it, &key, &value);
                // A null value marks the end of the dictionary.
                if (!value) break;
                // Class descriptions hold names rather than image data, so the walk stays out of
                // them.
                bool isClass = key && std::strcmp(key, "$class") == 0;
                std::free(key);
                if (!isClass) children.push_back(follow(objects, value));
            }
            std::free(it);
            break;
        }
        default:
            break;
        }
        // Pushed in reverse because the stack is taken from the back: children A, B, C go on as C,
        // B, A, and A is visited next with everything below it before B.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return std::nullopt;
}

}  // namespace

// Even input that is already a PNG is decoded and encoded anew, so the result is built from pixels
// alone, without the input's extra chunks or trailing bytes. Exactly 8 MiB is still accepted.
std::optional<std::string> png(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > kMaxIconBytes) return std::nullopt;
    auto inner = archivedImage(bytes);
    // When no image is found in an archive, the archive's own bytes go to decode(), match no
    // signature and give nothing.
    auto bitmap = decode(inner ? *inner : bytes);
    if (!bitmap) return std::nullopt;
    return encodePng(*bitmap);
}

}  // namespace AstroImport
