// Fuzz target: the scan and the T-record rewriting of brdpatch, against a
// model written over the whole text at once.
//
// Input: a PiecedSource (testing/fuzz_input.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rewriter/patch.h"
#include "testing/fuzz_input.h"
#include "testing/text_model.h"

using textio::require;

namespace {

// The rewriting of `text` by the rules, found field by field with find().
struct Model {
  std::string_view text;
  std::size_t at = 0;
  std::string out;
  bool marker = false;

  // A record field of `length` characters; false when the text or the
  // record ends inside it (the marker is then not copied).
  bool field(std::size_t length, bool keep) {
    const std::string_view rest = text.substr(at, length);
    const std::size_t cut = rest.find('^');
    if (cut != std::string_view::npos || rest.size() < length) {
      if (keep) out.append(rest.substr(0, cut));
      marker = cut != std::string_view::npos;
      return false;
    }
    if (keep) out.append(rest);
    at += length;
    return true;
  }
  // A run: up to and including the next space.
  bool run(bool keep) {
    const std::size_t space = text.find(' ', at);
    return field(space == std::string_view::npos ? text.size() - at + 1 : space - at + 1, keep);
  }
  bool record() {
    if (at < text.size() && text[at] != '0' && text[at] != '1') return field(1, true);
    if (!field(1, true) || !field(1, true) || !run(true) || !run(true)) return false;
    out += "400 ";
    if (!run(false)) return false;
    out += "400 ";
    if (!run(false) || !run(true)) return false;
    out += "100 ";
    return run(false);
  }
  void scan() {
    while (at < text.size()) {
      const char c = text[at++];
      out.push_back(c);
      if (c == '^') {
        marker = true;
        return;
      }
      if (c == 'T' && !record()) return;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  textio::PiecedSource source;
  if (!textio::pieced_source(data, size, 0, source)) return 0;
  const auto [chunk, bytes] = source;
  const std::string text = textio::decoded_text(bytes);

  const simd::Implementation& implementation = textio::fuzzed_implementation(size);

  textio::SourceStream fs(bytes, chunk);
  textio::Bytes written;
  textio::DestStream fd(&written, textio::DestStream::kMinBlock + chunk);
  const bool marker_met = brdpatch::patch_board(fs, fd, implementation);
  require(fd.close());

  // The fast path writes what the character-by-character filter writes.
  textio::SourceStream plain_source(bytes, chunk);
  textio::Bytes plain;
  textio::DestStream plain_dest(&plain, textio::DestStream::kMinBlock + chunk);
  require(brdpatch::patch_board_plain(plain_source, plain_dest) == marker_met);
  require(plain_dest.close());
  require(written.view() == plain.view());

  Model model;
  model.text = text;
  model.scan();
  require(marker_met == model.marker);
  require(written.view() == textio::encoded_text(model.out));

  // Nothing after the first marker is ever written, and without a "T" the
  // output is the text up to and including it.
  const std::size_t marker = text.find('^');
  const std::string_view head =
      std::string_view(text).substr(0, marker == std::string::npos ? text.size() : marker + 1);
  require(marker_met == (marker != std::string::npos));
  if (head.find('T') == std::string_view::npos) require(written.view() == textio::encoded_text(head));
  // Every CR written is the first half of a CR LF.
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written.view()[i] == '\r') require(i + 1 < written.size() && written.view()[i + 1] == '\n');
  }
  return 0;
}
