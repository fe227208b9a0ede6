// Parsing what is not a model file, or only part of one: folders, pipes, endless devices,
// truncated files, zero bytes, a huge token, nesting beyond the parser's stack. Each ends
// in a clean failure, or in the document the dialect reads, in bounded time and memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <streambuf>
#include <thread>

#include "host/document_io.hpp"
#include "kdd/kdd.hpp"
#include "model/kinovar_xml_file.hpp"
#include "reliability_support.hpp"
#include "support/document_compare.hpp"

namespace {

using namespace reliability;

// Reads a device, but never more than `limit` bytes of it, and counts what it delivered.
class bounded_reader : public std::streambuf {
 public:
  bounded_reader(const char* device, std::size_t limit)
      : file_(::open(device, O_RDONLY | O_CLOEXEC)), limit_(limit) {}
  ~bounded_reader() override {
    if (file_ >= 0) ::close(file_);
  }
  bool is_open() const { return file_ >= 0; }
  std::size_t delivered() const { return delivered_; }

 protected:
  int_type underflow() override {
    if (file_ < 0 || delivered_ >= limit_) return traits_type::eof();
    const std::size_t want = std::min(sizeof buffer_, limit_ - delivered_);
    const ssize_t got = ::read(file_, buffer_, want);
    if (got <= 0) return traits_type::eof();
    delivered_ += static_cast<std::size_t>(got);
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  int file_;
  std::size_t limit_;
  std::size_t delivered_ = 0;
  char buffer_[65536];
};

// Produces head, then `count` copies of `fill`, then tail, without holding them all.
class generated_text : public std::streambuf {
 public:
  generated_text(std::string head, char fill, std::size_t count, std::string tail)
      : head_(std::move(head)), tail_(std::move(tail)), fill_(fill), count_(count) {}

 protected:
  int_type underflow() override {
    std::size_t n = 0;
    if (stage_ == 0) {
      n = head_.copy(buffer_, sizeof buffer_);
      stage_ = 1;
    } else if (stage_ == 1 && count_ > 0) {
      n = std::min(sizeof buffer_, count_);
      std::memset(buffer_, fill_, n);
      count_ -= n;
    } else if (stage_ == 1) {
      n = tail_.copy(buffer_, sizeof buffer_);
      stage_ = 2;
    }
    if (n == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::string head_, tail_;
  char fill_;
  std::size_t count_;
  int stage_ = 0;
  char buffer_[65536];
};

// The module's file reading, with the process-wide registry filled as the module fills it
// while it loads.
object_ptr read_file_document(const std::string& path) {
  static const int registered =
      tavex::register_model_factories(tavex::element_factory_registry::instance());
  (void)registered;
  return object_ptr(tavex::read_document_file(path.c_str()));
}

class BadInput : public FolderTest {};

TEST_F(BadInput, AFolderIsNoDocument) {
  EXPECT_FALSE(read_file_document(folder_.path()));
  EXPECT_FALSE(read_file_document("/"));
}

TEST_F(BadInput, AFifoIsReadToItsEndLikeAFile) {
  const std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string whole = read_file(example("fourbar.xml"));
  const struct {
    std::string sent;
    bool readable;
  } cases[] = {{whole, true}, {whole.substr(0, whole.size() / 2), false}, {"", false}};
  for (const auto& c : cases) {
    // Opening a FIFO for reading waits for a writer; this one writes and closes.
    std::thread writer([&] { write_file(fifo, c.sent); });
    const object_ptr root = read_file_document(fifo);
    writer.join();
    ASSERT_EQ(static_cast<bool>(root), c.readable) << c.sent.size() << " bytes sent";
    if (root) {
      EXPECT_TRUE(tavex_test::same_document(write_text(root.get()), whole));
    }
  }
}

TEST_F(BadInput, EndlessDevicesThroughABoundedReader) {
  constexpr std::size_t limit = std::size_t{64} << 20;
  const std::size_t resident_before = resident_bytes();
  {
    // Zero bytes fit no rule and are skipped one by one: the whole stream is scanned and
    // holds no document, in a buffer that never grows.
    bounded_reader zeros("/dev/zero", limit);
    ASSERT_TRUE(zeros.is_open());
    std::istream in(&zeros);
    EXPECT_FALSE(read_stream(in));
    EXPECT_EQ(zeros.delivered(), limit);
  }
  {
    // Random bytes fail at the first token that no document can start with.
    bounded_reader noise("/dev/urandom", limit);
    ASSERT_TRUE(noise.is_open());
    std::istream in(&noise);
    EXPECT_FALSE(read_stream(in));
    EXPECT_LT(noise.delivered(), std::size_t{1} << 20);
  }
  EXPECT_LT(peak_resident_bytes(), resident_before + (std::size_t{16} << 20))
      << "scanning an endless stream grew the process";
}

TEST_F(BadInput, AFileTruncatedAtEveryByteFailsUntilItsLastTagIsWhole) {
  const std::string whole = read_file(example("fourbar.xml"));
  const std::size_t complete = whole.rfind('>') + 1;
  const std::string expected = write_text(read_text(whole).get());
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const object_ptr root = read_text(std::string_view(whole).substr(0, length));
    ASSERT_EQ(static_cast<bool>(root), length >= complete) << "cut after " << length << " bytes";
    if (root) {
      ASSERT_TRUE(tavex_test::same_document(write_text(root.get()), expected));
    }
  }
}

TEST_F(BadInput, ZeroBytesAreSkippedBetweenTokensAndKeptInStrings) {
  const std::string whole = read_file(example("minimal.xml"));
  const std::string expected = write_text(read_text(whole).get());
  auto with_zero_at = [&](std::string_view marker, std::size_t offset) {
    std::string text = whole;
    text.insert(text.find(marker) + offset, 1, '\0');
    write_file(path("zero.xml"), text);
    return read_file_document(path("zero.xml"));
  };
  // Between elements and inside white space: the same document.
  for (std::size_t at : {std::size_t{0}, whole.find("<subsystem>"), whole.rfind('<')}) {
    std::string text = whole;
    text.insert(at, 1, '\0');
    write_file(path("zero.xml"), text);
    const object_ptr root = read_file_document(path("zero.xml"));
    ASSERT_TRUE(root) << "zero byte at " << at;
    EXPECT_TRUE(tavex_test::same_document(write_text(root.get()), expected));
  }
  // Inside a string value the byte is part of the text, and is written back as it was.
  const object_ptr named = with_zero_at("\"pendulum\"</modelName>", 4);
  ASSERT_TRUE(named);
  const auto& root = dynamic_cast<const tavex::KinovarXMLFile&>(*named);
  EXPECT_EQ(root.modelName, std::string("pen\0dulum", 9));
  const std::string written = write_text(named.get());
  EXPECT_NE(written.find(std::string("\"pen\0dulum\"", 11)), std::string::npos);
  EXPECT_TRUE(tavex_test::same_document(write_text(read_text(written).get()), written));
  // Inside a name it splits the name, and the document no longer parses.
  EXPECT_FALSE(with_zero_at("<KinovarXMLFile>", 4));
}

TEST_F(BadInput, AHundredMegabyteStringIsReadWhole) {
  constexpr std::size_t size = std::size_t{100} << 20;
  const std::size_t resident_before = resident_bytes();
  generated_text text("<KinovarXMLFile><modelName>\"", 'x', size,
                      "\"</modelName></KinovarXMLFile>\n");
  std::istream in(&text);
  const object_ptr root = read_stream(in);
  ASSERT_TRUE(root);
  const auto& document = dynamic_cast<const tavex::KinovarXMLFile&>(*root);
  EXPECT_EQ(document.modelName.size(), size);
  EXPECT_EQ(document.modelName.find_first_not_of('x'), std::string::npos);
  // The scanner's buffer (grown by doubling), the token's value and the field: a few
  // copies of the token, never more.
  EXPECT_LT(peak_resident_bytes(), resident_before + 5 * size);
}

// `depth` elements nested: subsystems and their lists in turn, around a value.
std::string nested_document(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += i % 2 == 0 ? "<Subsystem>" : "<subsystems>";
  text += "1";
  for (std::size_t i = depth; i-- > 0;) text += i % 2 == 0 ? "</Subsystem>" : "</subsystems>";
  return text;
}

TEST_F(BadInput, NestingBeyondWhatTheModelReadsIsRefused) {
  // Beyond the parser's stack: no document.
  write_file(path("deep.xml"), nested_document(9995));
  EXPECT_FALSE(read_file_document(path("deep.xml")));
  // Within it, but nested deeper than the model reads (or could write again): refused with
  // a message naming the file, and everything read so far is freed.
  write_file(path("deep.xml"), nested_document(9994));
  try {
    read_file_document(path("deep.xml"));
    ADD_FAILURE() << "a document nested 4997 objects deep was read";
  } catch (GenericException* e) {
    const std::string message = e->getMessage();
    delete e;
    EXPECT_EQ(message.rfind("cannot read \"" + path("deep.xml") + "\": ", 0), 0u) << message;
  }
}

}  // namespace
