#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Service information files: the MD5 trailer check and the cutting into fragments.
// Pure apart from readWhole, which reads the file once.
namespace serviceinfo {

constexpr int FragmentSize = 15000;
constexpr int TrailerSize = 32;         // lower-case hex digits of the MD5 of the rest
constexpr int MaxCounter = 255;         // the fragment counter runs 0..255, then 0 again
// What one QByteArray holds (just under 2 GB); a larger file cannot be sent.
constexpr qint64 MaxFileSize = 0x7fffffffLL - 64;

// The whole file into content. False when it cannot be opened, is larger than MaxFileSize or
// cannot be read to its end; content is then empty.
bool readWhole(const QString &path, QByteArray &content);

// True when the last 32 bytes are the lower-case hex MD5 of the bytes before them. A file
// of exactly 32 bytes matches only the digest of nothing; a shorter one never matches.
bool trailerMatches(const QByteArray &file);

struct Fragment {
    int offset = 0;
    int size = 0;
    int firstMsgSign = 0;
    int msgsCountMarker = 0;
    int lastMsgSign = 0;
};
// The fragments of a file of `size` bytes, in file order; a file of at most 15000 bytes
// (an empty one too) is one fragment.
QVector<Fragment> fragmentPlan(int size);

} // namespace serviceinfo
