#include "jpeg_part.h"

#include "scan/scan_source.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace scan {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the decoder's start, where nothing with a destructor has been made since.
struct JumpingErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    volatile bool ours = false; // a one-channel baseline JPEG: a fault from here on is damage
};

[[noreturn]] void jump_back(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->back, 1);
}

void stay_silent(j_common_ptr) {}

// libjpeg's errors jump back to the caller's setjmp, its warnings go unprinted.
void jump_on_errors(jpeg_decompress_struct& info, JumpingErrors& errors)
{
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jump_back;
    errors.manager.output_message = stay_silent;
}

// Decodes into `image` (made by the caller, so no destructor is skipped by a jump); false on a
// fault or a picture this decoder does not take, and then `damaged` when it took it.
bool decode_into(const QByteArray& bytes, const QRect& wanted, QImage* image, QRect* got, bool* damaged)
{
    jpeg_decompress_struct info;
    JumpingErrors errors;
    jump_on_errors(info, errors);
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
        *damaged = errors.ours;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.num_components != 1 || info.progressive_mode) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_GRAYSCALE;
    errors.ours = true;
    const QRect part = wanted & QRect(0, 0, int(info.image_width), int(info.image_height));
    // A header may claim any size: a part larger than a page is not decoded.
    if (part.isEmpty() || qint64(part.width()) * part.height() > kMaxPagePixels) {
        jpeg_destroy_decompress(&info);
        *damaged = !part.isEmpty();
        return false;
    }
    jpeg_start_decompress(&info);
    JDIMENSION left = JDIMENSION(part.x()), width = JDIMENSION(part.width());
    jpeg_crop_scanline(&info, &left, &width); // widened to whole blocks
    if (part.y() > 0)
        jpeg_skip_scanlines(&info, JDIMENSION(part.y()));
    *image = QImage(int(info.output_width), part.height(), QImage::Format_Grayscale8);
    if (image->isNull()) {
        jpeg_destroy_decompress(&info);
        *damaged = true;
        return false;
    }
    while (info.output_scanline < JDIMENSION(part.bottom() + 1)) {
        JSAMPROW row = image->scanLine(int(info.output_scanline) - part.y());
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
    }
    // A warning is data the decoder made up (a page cut short): not a part to show.
    const bool complete = info.output_scanline == JDIMENSION(part.bottom() + 1) && errors.manager.num_warnings == 0;
    jpeg_abort_decompress(&info); // the rows below are not wanted
    jpeg_destroy_decompress(&info);
    *got = QRect(int(left), part.y(), int(info.output_width), part.height());
    *damaged = !complete;
    return complete;
}

} // namespace

QImage decode_grey_jpeg_part(const QByteArray& bytes, const QRect& wanted, QRect* got, bool* damaged)
{
    QImage image;
    QRect where;
    bool broken = false;
    const bool decoded = bytes.size() >= 4 && decode_into(bytes, wanted, &image, &where, &broken);
    if (damaged)
        *damaged = broken;
    if (!decoded)
        return {};
    *got = where;
    return image;
}

bool jpeg_whole(const uchar* bytes, qint64 size)
{
    jpeg_decompress_struct info;
    JumpingErrors errors;
    jump_on_errors(info, errors);
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    // From the decoder's own pool, which jpeg_destroy_decompress frees, a jump included.
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * JDIMENSION(info.output_components), 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    const bool whole = errors.manager.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return whole;
}

} // namespace scan
