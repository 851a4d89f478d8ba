// JPEG through libjpeg: scan lines as they are decoded, nothing of the image's size but what a
// progressive file's coefficients need. Any warning about the data (a file that ends early, a
// damaged segment) refuses the file. CMYK and YCCK become RGB by the inks' product.
#include <cstdio>
// clang-format off: jpeglib.h needs the stdio types first
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "image_formats.h"
#include "orientation.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

// More scans than encoders write (ten or a dozen); each one passes over the whole image again.
constexpr int MaxScans = 100;

struct JpegState {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  bool created = false;
  std::vector<uint8_t> samples, rgba;
  std::optional<OrientedRows> upright;
  ~JpegState() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

JpegState& StateOf(j_common_ptr info) { return *static_cast<JpegState*>(info->client_data); }

[[noreturn]] void Fail(j_common_ptr info) {
  JpegState& state = StateOf(info);
  (*info->err->format_message)(info, state.message);
  std::longjmp(state.jump, 1);
}

void Message(j_common_ptr info, int level) {
  if (level >= 0) return;  // tracing
  // Warnings about metadata leave the picture whole; every other one means lost or damaged data.
  const int code = info->err->msg_code;
  if (code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC ||
      code == JWRN_EXTRANEOUS_DATA) {
    return;
  }
  Fail(info);
}

void CountScans(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= MaxScans) return;
  JpegState& state = StateOf(info);
  std::snprintf(state.message, sizeof state.message, "more than %d scans", MaxScans);
  std::longjmp(state.jump, 1);
}

// The Orientation of the first APP1 marker that holds EXIF data; 1 when none does.
int MarkerOrientation(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
      continue;
    return ExifPayloadOrientation({m->data, m->data_length});
  }
  return 1;
}

// The smallest of libjpeg's scales (1/8, 1/4, 1/2) whose upright result the sink still has enough
// of; it decodes only those coefficients.
void ChooseScale(jpeg_decompress_struct& info, int orientation, const RowSink& sink) {
  for (const unsigned denominator : {8u, 4u, 2u}) {
    info.scale_num = 1;
    info.scale_denom = denominator;
    jpeg_calc_output_dimensions(&info);
    const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    if (SwapsSides(orientation) ? sink.HasEnough(h, w) : sink.HasEnough(w, h)) return;
  }
  info.scale_num = 1;
  info.scale_denom = 1;
  jpeg_calc_output_dimensions(&info);
}

uint8_t Ink(unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 127) / 255); }

}  // namespace

void DecodeJpeg(Bytes file, RowSink& sink) {
  // Everything libjpeg's error jump may cross lives on the heap, so nothing local changes after setjmp.
  const auto state = std::make_unique<JpegState>();
  state->info.err = jpeg_std_error(&state->errors);
  state->errors.error_exit = Fail;
  state->errors.emit_message = Message;
  state->progress.progress_monitor = CountScans;
  if (setjmp(state->jump)) {
    const std::string reason = state->message;
    if (state->errors.msg_code == JWRN_JPEG_EOF) Truncated();
    Damaged(reason);
  }
  jpeg_create_decompress(&state->info);
  state->created = true;
  jpeg_decompress_struct& info = state->info;
  info.client_data = state.get();
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  CheckImageSize(info.image_width, info.image_height);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  info.progress = &state->progress;
  const int orientation = MarkerOrientation(info);
  ChooseScale(info, orientation, sink);
  OrientedRows& upright = state->upright.emplace(sink, orientation);
  upright.Start(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  // A progressive file is decoded whole here, all its scans.
  jpeg_start_decompress(&info);
  const size_t width = info.output_width;
  state->samples.resize(width * static_cast<size_t>(info.output_components));
  state->rgba.resize(width * 4);
  // Files with Adobe's marker (all that Adobe's and most other programs write) store CMYK inverted.
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = state->samples.data();
    jpeg_read_scanlines(&info, &row, 1);
    const uint8_t* s = state->samples.data();
    uint8_t* out = state->rgba.data();
    for (size_t x = 0; x < width; ++x, out += 4) {
      if (cmyk) {
        // What is left of white under each ink: cyan takes red, magenta green, yellow blue, black all.
        const unsigned c = inverted ? s[0] : 255u - s[0], m = inverted ? s[1] : 255u - s[1];
        const unsigned y = inverted ? s[2] : 255u - s[2], k = inverted ? s[3] : 255u - s[3];
        out[0] = Ink(c, k), out[1] = Ink(m, k), out[2] = Ink(y, k);
        s += 4;
      } else {
        out[0] = s[0], out[1] = s[1], out[2] = s[2];
        s += 3;
      }
      out[3] = 255;
    }
    upright.Row(state->rgba.data());
  }
  // Reads on to the end marker, so that a file cut after its last scan line is noticed too.
  jpeg_finish_decompress(&info);
  upright.Finish();
}

}  // namespace convert::formats
