/*
 * Runs boost::wregex over UTF-8 text. search widens pattern and subject to one wchar_t per decoded
 * character, rewrites dots, compiles and stores every match's groups narrowed back to UTF-8. The
 * compiled pattern and the match list sit behind shared_ptr to const, so copy() shares them.
 * replace runs regex_replace again over the stored subject. A failed search leaves regex_ set but
 * matches_ empty: get_pattern still answers, and every other read gives empty text or 0.
 */
#include "text/regex_object.h"

#include <algorithm>
#include <boost/regex.hpp>

#include "text/utf8.h"

namespace qv::text {

// `global` is kept here so that replace knows whether to replace the first match only.
struct RegexObject::Compiled {
  std::string pattern;
  boost::wregex regex;
  bool global = true;
};

namespace {

constexpr char kQuotePlaceholder[] = "#引号";

std::wstring widen(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  // utf8::decode advances `at` past one character per call.
  for (std::size_t at = 0; at < text.size();) out += static_cast<wchar_t>(utf8::decode(text, at));
  return out;
}

template <typename Iterator>
std::string narrow(Iterator begin, Iterator end) {
  std::string out;
  for (Iterator it = begin; it != end; ++it) utf8::append(out, static_cast<char32_t>(*it));
  return out;
}

// `from` marks the end of the last placeholder found, so "a#引号b" becomes a"b.
std::string replace_placeholder(const std::string& pattern) {
  const std::string_view placeholder = kQuotePlaceholder;
  std::string replaced;
  std::size_t from = 0;
  for (std::size_t at = pattern.find(placeholder); at != std::string::npos;
       at = pattern.find(placeholder, from)) {
    replaced.append(pattern, from, at - from).append(1, '"');
    from = at + placeholder.size();
  }
  return replaced.append(pattern, from, std::string::npos);
}

// The length of the bracket expression that opens at `at`, up to and including its closing "]";
// the rest of the pattern when it never closes (the engine then refuses it).
std::size_t bracket_length(const std::wstring& pattern, std::size_t at) {
  // Trace for "[]a]": the leading "]" is skipped as literal, "a" is stepped over, and the "]" at
  // index 3 closes the expression, giving length 4.
  std::size_t i = at + 1;
  if (i < pattern.size() && pattern[i] == L'^') ++i;
  if (i < pattern.size() && pattern[i] == L']') ++i;  // a leading "]" is literal
  while (i < pattern.size() && pattern[i] != L']') {
    if (pattern[i] == L'\\') {
      // Skipping the escaped character keeps "\]" from closing the expression.
      i += 2;
    } else if (pattern[i] == L'[' && i + 1 < pattern.size() &&
               (pattern[i + 1] == L':' || pattern[i + 1] == L'.' || pattern[i + 1] == L'=')) {
      // "[:digit:]", "[.a.]", "[=a=]": a class name, closed by its own mark and "]".
      const wchar_t close[] = {pattern[i + 1], L']', L'\0'};
      const std::size_t end = pattern.find(close, i + 2);
      i = end == std::wstring::npos ? pattern.size() : end + 2;
    } else {
      ++i;
    }
  }
  // An escape at the very end can push `i` past the pattern, so the length is clipped to what is
  // there.
  return std::min(i + 1, pattern.size()) - at;
}

// The engine's dot refuses every line separator (CR, FF, U+0085, U+2028, U+2029); ours refuses
// the line feed only. Each dot outside a bracket expression becomes "[^\n]".
std::wstring dot_refusing_line_feed_only(const std::wstring& pattern) {
  std::wstring out;
  out.reserve(pattern.size());
  for (std::size_t at = 0; at < pattern.size();) {
    std::size_t length = 1;
    if (pattern[at] == L'\\') {
      // An escape is copied as a pair, so "\." stays a literal dot.
      length = std::min<std::size_t>(2, pattern.size() - at);
    } else if (pattern[at] == L'[') {
      // The bracket expression is copied whole, so a dot inside it stays literal.
      length = bracket_length(pattern, at);
    } else if (pattern[at] == L'.') {
      // For example, "a.b" becomes "a[^\n]b".
      out += L"[^\\n]";
      ++at;
      continue;
    }
    out.append(pattern, at, length);
    at += length;
  }
  return out;
}

}  // namespace

bool RegexObject::search(const std::string& pattern, const std::string& subject,
                         bool case_sensitive, bool multiline, bool global, bool quote_placeholder) {
  // Results of the previous search are dropped first, so a failing search never leaves old matches
  // to read.
  regex_.reset();
  matches_.reset();
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern = quote_placeholder ? replace_placeholder(pattern) : pattern;
  compiled->global = global;
  subject_ = subject;
  regex_ = compiled;
  try {
    boost::regex::flag_type flags = boost::regex::ECMAScript;
    if (!case_sensitive) flags |= boost::regex::icase;
    // Without multiline, "^" and "$" match only at the ends of the subject.
    if (!multiline) flags |= boost::regex::no_mod_m;
    compiled->regex.assign(dot_refusing_line_feed_only(widen(compiled->pattern)), flags);
    const std::wstring wide = widen(subject);
    auto matches = std::make_shared<std::vector<Match>>();
    for (boost::wsregex_iterator it(wide.begin(), wide.end(), compiled->regex), end; it != end;
         ++it) {
      Match match;
      for (const auto& group : *it) match.push_back(narrow(group.first, group.second));
      matches->push_back(std::move(match));
      // Without `global`, only the first match is stored.
      if (!global) break;
    }
    matches_ = std::move(matches);
  } catch (const std::exception&) {
    // Bad pattern, or a search too complex for the engine: no matches.
    return false;
  }
  return true;
}

std::string RegexObject::get_pattern() const { return regex_ ? regex_->pattern : std::string(); }

std::string RegexObject::replace(const std::string& replacement) const {
  if (!matches_) return {};
  try {
    auto flags = boost::format_default;
    // This mirrors search's `global`: a non-global object replaces its first match only.
    if (!regex_->global) flags |= boost::format_first_only;
    const std::wstring wide = widen(subject_);
    const std::wstring out = boost::regex_replace(wide, regex_->regex, widen(replacement), flags);
    return narrow(out.begin(), out.end());
  } catch (const std::exception&) {
    return {};
  }
}

int RegexObject::match_count() const { return matches_ ? static_cast<int>(matches_->size()) : 0; }

std::string RegexObject::match_text(int match) const { return group_text(match, 0); }

std::string RegexObject::submatch_text(int match, int group) const {
  // Group 0 is the whole match, which is read through match_text instead.
  return group < 1 ? std::string() : group_text(match, group);
}

std::string RegexObject::group_text(int match, int group) const {
  // Match indices are 1-based, so match 1 is at position 0.
  if (!matches_ || match < 1 || match > match_count()) return {};
  const Match& found = (*matches_)[static_cast<std::size_t>(match - 1)];
  if (static_cast<std::size_t>(group) >= found.size()) return {};
  return found[static_cast<std::size_t>(group)];
}

int RegexObject::submatch_count() const {
  if (!matches_ || matches_->empty()) return 0;
  // One is subtracted for the whole match at the front of each Match.
  return static_cast<int>(matches_->front().size()) - 1;
}

// The shared_ptr members are shared, not deep-copied; the subject is copied with the object.
RegexObject RegexObject::copy() const { return *this; }

}  // namespace qv::text
