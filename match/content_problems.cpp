/*
 * Builds the message lines and drops repeats of a field already reported.
 */
#include "match/content_problems.h"

std::string ContentProblems::PathOf(std::string_view file) const {
  if (folder_.empty()) return std::string(file);
  std::string path = folder_;
  if (path.back() != '/') path += '/';
  path += file;
  return path;
}

void ContentProblems::Add(std::string_view file, std::string_view record, std::string_view field,
                          std::string_view reason) {
  // Problems without a field are always kept, as nothing in the key would tell two of them apart.
  // The first reason given for a field wins.
  if (!field.empty()) {
    std::string key = std::string(file) + "|" + std::string(record) + "|" + std::string(field);
    if (!reported_.insert(std::move(key)).second) return;
  }
  std::string line = PathOf(file);
  if (!record.empty()) line += ": " + std::string(record);
  if (!field.empty()) line += ": " + std::string(field);
  line += ": " + std::string(reason);
  lines_.push_back(std::move(line));
}
