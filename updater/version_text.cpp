#include "updater/version_text.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace karvela::updater {

namespace {

// Enough for any real component; more digits would overflow the number.
constexpr int kMaxDigits = 18;
// A version text longer than this inside a marker is not ours.
constexpr int kMaxMarkerText = 64;

}  // namespace

std::optional<Version> parseVersion(const QByteArray& text) {
    QByteArray body = text;
    if (body.endsWith("\r\n"))
        body.chop(2);
    else if (body.endsWith('\n'))
        body.chop(1);
    if (body.isEmpty()) return std::nullopt;
    Version version;
    for (const QByteArray& part : body.split('.')) {
        if (part.isEmpty() || part.size() > kMaxDigits) return std::nullopt;
        unsigned long long n = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        version.push_back(n);
    }
    return version;
}

int compareVersions(const Version& a, const Version& b) {
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned long long x = i < a.size() ? a[i] : 0;
        const unsigned long long y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

QString readVersionMarker(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    static constexpr char kPrefix[] = KARVELA_VERSION_MARKER_PREFIX;
    constexpr qsizetype prefixLen = sizeof kPrefix - 1;
    // Blocks overlap by a prefix and a version text, so a marker across a
    // block boundary is seen whole in the next block.
    constexpr qsizetype keep = prefixLen + kMaxMarkerText + 1;
    constexpr qint64 block = 1 << 20;
    QByteArray window;
    for (;;) {
        const QByteArray chunk = f.read(block);
        const bool atEnd = chunk.isEmpty();
        window += chunk;
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = window.indexOf(QByteArrayView(kPrefix, prefixLen), from);
            if (at < 0) break;
            const qsizetype start = at + prefixLen;
            qsizetype end = start;
            while (end < window.size() && end - start <= kMaxMarkerText &&
                   ((window[end] >= '0' && window[end] <= '9') || window[end] == '.'))
                ++end;
            if (end >= window.size() && !atEnd) break;  // seen whole in the next round
            if (end < window.size() && window[end] == '\0' && end > start) {
                const QByteArray text = window.mid(start, end - start);
                if (parseVersion(text)) return QString::fromLatin1(text);
            }
            from = at + 1;
        }
        if (atEnd) return {};
        if (window.size() > keep) window = window.right(keep);
    }
}

}  // namespace karvela::updater
