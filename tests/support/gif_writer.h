#pragma once
// Qt writes no GIF: a black-and-white page encoded by hand. Its LZW data holds one literal code
// per pixel, a clear code before every second one, so every code stays 3 bits wide.
#include <QByteArray>
#include <QImage>

inline QByteArray black_and_white_gif(const QImage& image)
{
    const int w = image.width(), h = image.height();
    QByteArray gif("GIF89a");
    auto word = [&gif](int v) { gif.append(char(v & 0xFF)).append(char(v >> 8)); };
    word(w), word(h);
    gif.append("\x80\x00\x00", 3);               // a global table of two colours
    gif.append("\x00\x00\x00\xFF\xFF\xFF", 6);   // black, white
    gif.append(',');
    word(0), word(0), word(w), word(h);
    gif.append('\0').append('\x02');             // no local table; codes of 2 + 1 bits
    QByteArray lzw;
    quint32 bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8)
            lzw.append(char(bits & 0xFF));
    };
    for (int i = 0; i < w * h; ++i) {
        if (i % 2 == 0)
            put(4); // clear
        put(qGray(image.pixel(i % w, i / w)) < 128 ? 0 : 1);
    }
    put(5); // end of information
    if (count > 0)
        lzw.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < lzw.size(); at += 255) {
        const QByteArray block = lzw.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    gif.append('\0').append(';');
    return gif;
}
