// The barcode list as the station window shows it: checked once, summed up in a line, and for a
// refused list, what to fix.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/barcode_list.h"
#include "convert/lookup_image.h"
#include "workflows/prepared_list.h"

namespace quorvane {

// A barcode list as the station checked it: read once into its image, or why it was refused.
struct ListCheck {
  std::optional<PreparedList> list;  // none when refused
  std::vector<std::string> log;      // what the conversion told, in the program's code page
  ListRejection rejection;
};

// Reads, checks and converts the list at `path` (in the system's encoding for file names).
// A list not signed by a key of `trust`, where it requires one, is refused before its checks.
ListCheck CheckList(const std::string& path, bool require_13_digits, const ListTrust& trust);

// What the station shows of a checked list.
class ListSummary {
  Q_DECLARE_TR_FUNCTIONS(ListSummary)

 public:
  // "36 barcodes, 4.2 KB, CRC 0x6ACD1B27", or the rejection as the log told it.
  static QString Headline(const ListCheck& check);
  // For a refused list: what to fix, in plain words ("Line 2 has no TAB: ..."); empty else.
  static QString WhatToFix(const ListRejection& rejection);

 private:
  static QString FileFix(const ListRejection& rejection);
  static QString LineFix(const ListRejection& rejection);
};

}  // namespace quorvane
