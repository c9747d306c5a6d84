// Fuzz target: the text-mode reader and writer, the line ends rewritten,
// and the bulk copy.
//
// Input: a PiecedSource (testing/fuzz_input.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "testing/fuzz_input.h"
#include "testing/text_model.h"
#include "textio/bulk_copy.h"
#include "textio/dest_stream.h"
#include "textio/source_stream.h"
#include "textio/take_line_ends.h"

using textio::DestStream;
using textio::require;
using textio::SourceStream;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  textio::PiecedSource source;
  if (!textio::pieced_source(data, size, 0, source)) return 0;
  const auto [chunk, bytes] = source;
  const std::string text = textio::decoded_text(bytes);

  // Read one character at a time.
  {
    SourceStream in(bytes, chunk);
    std::string read;
    for (int c = in.get(); c != SourceStream::kEnd; c = in.get()) read.push_back(static_cast<char>(c));
    require(read == text);
    require(in.get() == SourceStream::kEnd && in.ended() && !in.failed());
  }

  // With the line ends of each block taken after its first character: the
  // same text.
  {
    SourceStream in(bytes, chunk);
    std::string read;
    for (int c = in.get(); c != SourceStream::kEnd; c = in.get()) {
      read.push_back(static_cast<char>(c));
      textio::take_line_ends(in, textio::fuzzed_implementation(size).rewrite_line_ends);
    }
    require(read == text);
  }

  // Written one character at a time, and read back.
  textio::Bytes written;
  {
    DestStream out(&written, DestStream::kMinBlock + chunk);
    out.write(text);
    require(out.close());
    require(written.view() == textio::encoded_text(text));
    SourceStream back(written.view(), chunk);
    std::string again;
    for (int c = back.get(); c != SourceStream::kEnd; c = back.get()) again.push_back(static_cast<char>(c));
    require(again == text);
  }

  // The bulk copy, with each stop taken by get(), writes the same bytes.
  {
    constexpr simd::StopSet<'T', '^', ' ', 'N'> stops;
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i + stops.kWindow <= bytes.size(); ++i) {
      require(stops.looks_in(raw + i) == stops.looks_in_one_by_one(raw + i));
      require(stops.ends_in(raw + i) == stops.ends_in_one_by_one(raw + i));
    }
    SourceStream in(bytes, chunk);
    textio::Bytes sink;
    DestStream out(&sink, DestStream::kMinBlock + chunk);
    std::string met;
    for (;;) {
      const int c = textio::copy_to_stop(stops, in, out);
      if (c == SourceStream::kEnd) break;
      require(c == 'T' || c == '^' || c == ' ' || c == 'N');
      met.push_back(static_cast<char>(c));
      out.put(c);
    }
    require(out.close());
    require(sink.view() == written.view());

    // Skipping stops at the same characters.
    SourceStream again(bytes, chunk);
    std::string skipped;
    for (;;) {
      const int c = textio::skip_to_stop(stops, again);
      if (c == SourceStream::kEnd) break;
      skipped.push_back(static_cast<char>(c));
    }
    require(skipped == met);
  }
  return 0;
}
