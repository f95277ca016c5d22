// Assembly of the header's logical lines.
//
//   chart file:  header text ... 0x1A  terminator / bit depth / raster
//   header text: physical lines ended by CR, LF or a CR/LF combination;
//                a line that begins with blanks continues the one before,
//                its break becoming one comma.
//
// The reader stops (returns 0) at 0x1A, which is pushed back for the open
// sequence to check, at 0xFF or the end of the file, and at an empty line.
#pragma once

#include <cstddef>
#include <cstring>

// Size of the logical-line buffer of the header reader.
constexpr int kHeaderLineCapacity = 4000;

namespace header_reading {
inline constexpr unsigned char kEndOfHeader = 0x1A;
inline constexpr unsigned char kNoByte = 0xFF;
inline constexpr unsigned char kCR = 0x0D;
inline constexpr unsigned char kLF = 0x0A;

// Which bytes are plain text, by value.
struct TextByteTable {
    bool plain[256];
    constexpr TextByteTable() : plain() {
        for (int b = 0; b < 256; b++) plain[b] = b != kCR && b != kLF && b != kEndOfHeader && b != kNoByte;
    }
};
// Not inline: a unique symbol would keep the plug-in from unloading.
constexpr TextByteTable kTextBytes;

// Length of the plain text at p, at most max bytes: the bytes up to the
// first that the reader treats apart (a line break, 0x1A or 0xFF). A
// byte source hands such a run over at once rather than byte by byte.
inline size_t TextRunLength(const unsigned char* p, size_t max) {
    // Byte by byte: header lines are short, too short for a wider test to
    // pay.
    size_t i = 0;
    while (i < max && kTextBytes.plain[p[i]]) i++;
    return i;
}

// Copies the plain text at p (of which available bytes are there) to out,
// at most max bytes, and returns the count: what a byte source's
// TakeTextRun hands over.
inline size_t CopyTextRun(const unsigned char* p, size_t available, char* out, size_t max) {
    const size_t run = TextRunLength(p, available < max ? available : max);
    std::memcpy(out, p, run);
    return run;
}

// After the first byte of a line break: one break is a CR or LF, optionally
// followed by one CR, optionally followed by one more CR or LF.
template <class ByteSource>
inline void SkipRestOfLineBreak(ByteSource& stream) {
    unsigned char c = stream.ReadHeaderByte();
    if (c == kCR) c = stream.ReadHeaderByte();
    if (c != kCR && c != kLF) stream.UnreadHeaderByte(c);
}
}  // namespace header_reading

// Reads one logical line into buffer (at most capacity bytes with its zero)
// and returns the count of text bytes taken, or 0 where the header ends.
// ByteSource reads as HeaderStream does: ReadHeaderByte, UnreadHeaderByte,
// Eof, and TakeTextRun(out, max), which copies up to max bytes of plain
// text that ReadHeaderByte would give next (none while a byte is pushed
// back) and returns their count.
template <class ByteSource>
int ReadHeaderLine(ByteSource& stream, char* buffer, int capacity) {
    int n = 0;  // text bytes taken from the file
    int w = 0;  // bytes written to the buffer
    if (capacity <= 0) return 0;
    if (stream.Eof()) {
        buffer[0] = '\0';
        return n;
    }
    while (w < capacity) {
        // Plain text goes to the buffer as it would byte by byte: each such
        // byte is written and counted, and no read in between meets the end.
        const int run = static_cast<int>(stream.TakeTextRun(buffer + w, static_cast<size_t>(capacity - w)));
        w += run;
        n += run;
        if (w == capacity) break;
        unsigned char b = stream.ReadHeaderByte();
        if (b == header_reading::kNoByte) {
            buffer[0] = '\0';
            return 0;
        }
        if (b == header_reading::kEndOfHeader) {
            stream.UnreadHeaderByte(header_reading::kEndOfHeader);
            buffer[0] = '\0';
            return 0;
        }
        if (b == header_reading::kCR || b == header_reading::kLF) {
            header_reading::SkipRestOfLineBreak(stream);
            unsigned char d = stream.ReadHeaderByte();
            if (d == header_reading::kNoByte) {
                buffer[0] = '\0';
                return 0;
            }
            if (d == ' ') {
                do {
                    d = stream.ReadHeaderByte();
                } while (d == ' ');
                stream.UnreadHeaderByte(d);
                buffer[w++] = ',';
                continue;
            }
            stream.UnreadHeaderByte(d);
            buffer[w] = '\0';
            return n;
        }
        buffer[w++] = static_cast<char>(b);
        n++;
        if (stream.Eof()) break;
    }
    // Stopped on the limit or at the end of the file: the last byte written
    // gives way to the terminating zero.
    buffer[w > 0 ? w - 1 : 0] = '\0';
    // A line break right after a full buffer ends this line; left in the
    // stream it would read as an empty line and end the header.
    if (w == capacity) {
        const unsigned char b = stream.ReadHeaderByte();
        if (b == header_reading::kCR || b == header_reading::kLF)
            header_reading::SkipRestOfLineBreak(stream);
        else
            stream.UnreadHeaderByte(b);
    }
    return n;
}
