/*
 * Feeds one zip entry to QXmlStreamReader a chunk at a time. next() asks the reader for a token
 * and, when the data runs short, unpacks another chunk. Once problem_ is set, next() returns only
 * Invalid.
 */
#include "buyers/xml_part.h"

#include <QByteArray>

namespace qv::buyers {

XmlPart::XmlPart(const ZipArchive& archive, const std::string& name) : entry_(archive, name) {
  if (!entry_.is_open()) problem_ = Problem::Missing;
}

QXmlStreamReader::TokenType XmlPart::next() {
  while (problem_ == Problem::None && !ended_) {
    const QXmlStreamReader::TokenType token = xml_.readNext();
    if (token != QXmlStreamReader::Invalid) {
      // Resetting this count at each token makes kMaxXmlTokenBytes bound a single token, not the
      // whole part.
      unpacked_since_token_ = 0;
      if (token == QXmlStreamReader::EndDocument) check_rest();
      return token;
    }
    // A premature end only means the reader needs more data; any other error is damage.
    if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
      problem_ = Problem::Damaged;
    } else {
      unpack_more();
    }
  }
  return QXmlStreamReader::Invalid;
}

void XmlPart::check_rest() {
  ended_ = true;
  char rest[4096];
  // Reads the remaining bytes and discards them; a negative read marks the part damaged.
  for (std::int64_t size; (size = entry_.read(rest, sizeof rest)) != 0;) {
    if (size < 0) {
      problem_ = Problem::Damaged;
      return;
    }
  }
}

void XmlPart::unpack_more() {
  constexpr std::size_t kChunkBytes = 256 * 1024;
  QByteArray chunk(kChunkBytes, Qt::Uninitialized);
  const std::int64_t size = entry_.read(chunk.data(), kChunkBytes);
  // The reader wants more, but the entry is at its end or fails, so the document is incomplete.
  if (size <= 0) {  // damaged data, or the document ends too early
    problem_ = Problem::Damaged;
    return;
  }
  unpacked_ += size;
  unpacked_since_token_ += size;
  if (unpacked_ > kMaxXmlPartBytes || unpacked_since_token_ > kMaxXmlTokenBytes) {
    problem_ = Problem::TooLarge;
    return;
  }
  // Hands the reader only the bytes actually read.
  chunk.truncate(static_cast<qsizetype>(size));
  xml_.addData(chunk);
}

bool XmlPart::read_to_end_of_element(std::string* text) {
  // Depth starts at 1 for the element already started, and nested elements are followed to its end
  // tag.
  for (int depth = 1; depth > 0;) {
    switch (next()) {
      case QXmlStreamReader::Invalid:
        return false;
      case QXmlStreamReader::StartElement:
        ++depth;
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        break;
      case QXmlStreamReader::Characters:
        if (text != nullptr) {
          const QByteArray utf8 = xml_.text().toUtf8();
          text->append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
          // Checks the appended text against the token cap.
          if (text->size() > static_cast<std::size_t>(kMaxXmlTokenBytes)) {
            problem_ = Problem::TooLarge;
            return false;
          }
        }
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace qv::buyers
