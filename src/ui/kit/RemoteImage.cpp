#include "ui/kit/RemoteImage.h"

#include <curl/curl.h>

#include <QUrl>

namespace {

struct Body {
    std::string bytes;
    bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    size_t length = size * count;
    if (body->bytes.size() + length > RemoteImage::kMaxBytes) {
        body->tooLarge = true;
        return 0;  // aborts the transfer
    }
    body->bytes.append(data, length);
    return length;
}

}  // namespace

namespace RemoteImage {

bool allowed(const std::string& url) {
    QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    QString scheme = parsed.scheme().toLower(), host = parsed.host().toLower();
    if (scheme == "https") return true;
    return scheme == "http" && (host == "localhost" || host == "127.0.0.1");
}

std::optional<QImage> fetch(const std::string& url) {
    if (!allowed(url)) return std::nullopt;
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;
    Body body;
    bool loopback = url.rfind("http://", 0) == 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, loopback ? "http" : "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, loopback ? "http" : "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK || body.tooLarge || status != 200) return std::nullopt;
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(body.bytes.data()), int(body.bytes.size()))) return std::nullopt;
    return image;
}

}  // namespace RemoteImage
