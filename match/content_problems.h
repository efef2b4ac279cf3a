// Collects the problems found in content files, one line each:
// "<folder>/<file>: <record>: <field>: <reason>" (record and field left out when the
// problem is about the whole file or record). A field reported once is not reported again,
// so a dangling reference does not also show up as a missing link.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

class ContentProblems {
 public:
  explicit ContentProblems(std::string folder) : folder_(std::move(folder)) {}

  void Add(std::string_view file, std::string_view record, std::string_view field, std::string_view reason);
  bool Empty() const { return lines_.empty(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  std::vector<std::string> TakeLines() { return std::move(lines_); }

  std::string PathOf(std::string_view file) const;

 private:
  std::string folder_;
  std::vector<std::string> lines_;
  std::set<std::string> reported_;  // "<file>|<record>|<field>"
};
