/*
 * Downloads one picture and decodes it in memory. The address is checked before a request is made,
 * and a refused address, failed request or undecodable body gives an empty result.
 */
#include "ui/kit/RemoteImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

#include "http/HttpRequest.h"

namespace RemoteImage {

bool allowed(const std::string& url) {
    QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    // Compared in lower case and by exact host; an address without a scheme is refused.
    QString scheme = parsed.scheme().toLower(), host = parsed.host().toLower();
    if (scheme == "https") return true;
    return scheme == "http" && (host == "localhost" || host == "127.0.0.1");
}

std::optional<QImage> fetch(const std::string& url) {
    if (!allowed(url)) return std::nullopt;
    Engine::HttpAnswer answer;
    try {
        answer = Engine::send("GET", url, {}, std::nullopt, kTimeoutSeconds, {}, kMaxBytes);
    } catch (const Engine::Failure&) {
        // A refused address, a transport failure or an oversized picture: the tile stays.
        return std::nullopt;
    }
    if (answer.status != 200) return std::nullopt;
    // Wraps the body without copying it, so `answer` must outlive the reader; the decoded image
    // has its own pixels.
    QByteArray bytes = QByteArray::fromRawData(answer.body.data(), qsizetype(answer.body.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // A static setting of QImageReader, so it applies to later decodes elsewhere in the process
    // too.
    reader.setAllocationLimit(kMaxDecodeMegabytes);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

}  // namespace RemoteImage
