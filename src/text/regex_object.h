#pragma once

#include <memory>
#include <string>
#include <vector>

// A regular-expression search over UTF-8 text that keeps all its matches for later reads by
// 1-based indices. Matching works on characters (ECMAScript syntax over wide characters): a dot
// matches anything but the line feed, quantifiers are greedy unless followed by "?". No operation
// fails loudly: a bad pattern or index gives false, empty text or 0 and leaves the object usable.
//
//   RegexObject re;
//   if (re.search("_tb_token_=([^;]*)", cookies)) token = re.submatch_text(1, 1);
namespace qv::text {

class RegexObject {
 public:
  // Compiles the pattern (with `quote_placeholder`, every "#引号" in it becomes a double quote)
  // and runs it over the subject. `multiline`: "^" and "$" match at every line; `global`: every
  // non-overlapping match is kept, not only the first. True when the pattern compiled.
  bool search(const std::string& pattern, const std::string& subject, bool case_sensitive = false,
              bool multiline = true, bool global = true, bool quote_placeholder = false);

  // The pattern of the last search, after placeholder substitution.
  std::string get_pattern() const;

  // The subject of the last search with its matches replaced ("$1" names group 1, "$&" the match).
  std::string replace(const std::string& replacement) const;

  int match_count() const;
  std::string match_text(int match) const;
  // The text that group `group` captured in match `match`; empty when either does not exist.
  std::string submatch_text(int match, int group) const;
  // The number of capture groups of the first match; 0 without a match.
  int submatch_count() const;

  // A new object sharing this one's compiled pattern and matches, with its own subject.
  RegexObject copy() const;

 private:
  struct Compiled;
  using Match = std::vector<std::string>;  // whole match, then each group

  std::string group_text(int match, int group) const;

  std::shared_ptr<const Compiled> regex_;
  std::shared_ptr<const std::vector<Match>> matches_;
  std::string subject_;
};

}  // namespace qv::text
