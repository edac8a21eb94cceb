/*
 * Checks that the importer turns image bytes, plain or wrapped in an archive, into a PNG of the
 * same size and returns nothing for input it refuses.
 */
#include <gtest/gtest.h>

#include "fakes/astro/AstroFixture.h"
#include "import/AstroImport.h"

namespace {

// "WxH" of the PNG made, or "none".
std::string sizeOf(const std::optional<std::string>& bytes) { return bytes ? AstroFixture::pngSize(*bytes) : "none"; }

TEST(AstroIcon, DecodesPlainAndArchivedImagesIntoPng) {
    using namespace AstroFixture;
    std::string png20 = png(20, 10);
    std::string truncated = png20.substr(0, png20.size() / 2);
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // The last two entries start with a valid PNG, so only limits on dimensions and on byte count
    // can refuse them; the final one adds 9 MiB of zeros to a small image. The NSColor entry holds
    // a valid PNG too, which shows that the class named in the archive matters.
    const Case cases[] = {
        {"plain PNG", png20, "20x10"},
        {"plain JPEG", jpeg(12, 6), "12x6"},
        {"plain TIFF", tiff(5, 7), "5x7"},
        {"archived TIFF", archivedImage(tiff(9, 3)), "9x3"},
        {"archived PNG", archivedImage(png(4, 4)), "4x4"},
        {"an archive of something else than an image", archivedImage(png(4, 4), "NSColor"), "none"},
        {"an archive that only points at itself", cyclicArchive(), "none"},
        {"truncated PNG", truncated, "none"},
        {"an archive holding a truncated PNG", archivedImage(truncated), "none"},
        {"bytes of no image", std::string(64, 'x'), "none"},
        {"empty", "", "none"},
        {"larger than an icon can be", png(4096, 1), "none"},
        {"more bytes than an icon may have", png20 + std::string(9 << 20, '\0'), "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sizeOf(AstroImport::png(c.bytes)), c.expected);
    }
}

}  // namespace
