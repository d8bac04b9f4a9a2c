/*
 * Checks a list file and puts the outcome into words for a person. CheckList prepares the list and
 * returns either the prepared list or the rejection, along with the texts told on the way.
 * Headline sums up that result, and WhatToFix turns a rejection into advice by asking FileFix
 * first and LineFix second. Either of these returns an empty string for a kind of rejection it has
 * no advice on.
 */
#include "app/station/list_summary.h"

#include <atomic>

#include "app/code_page_text.h"
#include "base/silent_operator.h"
#include "convert/conversion.h"
#include "workflows/download.h"

namespace quorvane {
namespace {

// Keeps what the conversion tells; it needs no one at the controls.
class Keeping : public SilentOperator {
 public:
  explicit Keeping(std::vector<std::string>& log) : log_(log) {}
  // The text is copied, as the view need not stay valid after the call.
  void AppendLog(std::string_view text) override { log_.emplace_back(text); }
  void ShowMessage(std::string_view text) override { log_.emplace_back(text); }

 private:
  // Belongs to the caller and must outlive this object.
  std::vector<std::string>& log_;
};

// Steps are powers of 1000, not 1024: 999 gives "999 B", 1536 gives "1.5 KB" and 2500000 gives
// "2.5 MB". Taking a double keeps the fraction through the divisions.
QString SizeText(double bytes) {
  if (bytes < 1000) return ListSummary::tr("%1 B").arg(bytes);
  if (bytes < 1000 * 1000) return ListSummary::tr("%1 KB").arg(bytes / 1000, 0, 'f', 1);
  return ListSummary::tr("%1 MB").arg(bytes / 1000 / 1000, 0, 'f', 1);
}

}  // namespace

ListCheck CheckList(const std::string& path, bool require_13_digits, const ListTrust& trust) {
  ListCheck check;
  // Writes straight into the result's log, so the texts are kept whether the list is accepted or
  // refused.
  Keeping keeping(check.log);
  const std::atomic<bool> require{require_13_digits};
  auto prepared = PrepareList(path, {require, false, &trust}, keeping);
  if (prepared) {
    check.list = std::move(prepared).value();
  } else {
    check.rejection = prepared.error();
  }
  return check;
}

QString ListSummary::Headline(const ListCheck& check) {
  if (check.list) {
    const LookupImage& image = *check.list->image;
    // Padded to eight digits, so 1a2b becomes "00001A2B". Only the digits are put in upper case;
    // the "0x" comes from the text below.
    const QString crc =
        QString::number(image.HeaderCrc(), 16).rightJustified(8, QLatin1Char('0')).toUpper();
    QString headline = tr("Barcodes: %1. Size: %2. CRC: 0x%3.")
                           .arg(BarcodeCount(image))
                           .arg(SizeText(image.TotalLength()), crc);
    // Who vouches for the list: the signature's trusted comment, else its key.
    const PreparedList& list = *check.list;
    if (!list.signed_comment.empty()) {
      headline +=
          QLatin1Char(' ') + tr("Signed: %1").arg(QString::fromStdString(list.signed_comment));
    } else if (!list.signed_by.empty()) {
      headline +=
          QLatin1Char(' ') + tr("Signed by key %1.").arg(QString::fromStdString(list.signed_by));
    }
    return headline;
  }
  // The rejection's own words are the conversion's last text.
  return check.log.empty() ? tr("The list was refused.") : FromCodePage(check.log.back());
}

// What to change in a file refused as a whole; empty for another refusal.
QString ListSummary::FileFix(const ListRejection& r) {
  using Kind = ListRejection::Kind;
  // What `amount` and `value` mean depends on the kind: for a size it is the bytes counted, before
  // or after conversion, while for damage it is the position of the byte and the name of the
  // encoding. Kinds that concern a line fall through to the empty default, which sends WhatToFix
  // on to LineFix.
  switch (r.kind) {
    case Kind::kUnreadable:
      return tr("The file cannot be read: check the path, or close the program that holds it.");
    case Kind::kTooLarge:
      return (r.converted ? tr("The list converts to %1 bytes; at most %2 fit. Remove some "
                               "barcodes or value columns.")
                          : tr("The file has %1 bytes; at most %2 fit. Remove some barcodes or "
                               "value columns."))
          .arg(r.amount)
          .arg(r.limit);
    case Kind::kNotText:
      return {};  // the hint says what the file is and how to save it as a list
    case Kind::kDamaged:
      return tr("Byte %1 of the file cannot be read as %2: the file is damaged or in another "
                "encoding. Save the list again from the spreadsheet as 'Text (Tab delimited)'.")
          .arg(r.amount)
          .arg(QString::fromStdString(r.value));
    case Kind::kNoBarcodes:
      return tr("The list holds no barcodes: loading it empties the devices.");
    case Kind::kNotSigned:
      return tr(
          "This list is not signed by a key this station trusts. Ask for the list with its "
          "signature (.minisig) and keep both in one folder.");
    case Kind::kEmpty:
      return tr("The file is empty. Its first line must name the columns, separated by TAB.");
    default:
      return {};
  }
}

// What to change in a list refused for what one of its lines holds; empty for another.
QString ListSummary::LineFix(const ListRejection& r) {
  using Kind = ListRejection::Kind;
  // Barcodes are read here in the code page. The unmappable character below is taken from
  // `r.value` as UTF-8 instead, since a character that cannot be stored has no form in the code
  // page.
  const QString value = FromCodePage(r.value);
  switch (r.kind) {
    case Kind::kTooManyColumns:
      return tr("Line 1 names %1 value columns; at most %2 fit. Remove the extra columns.")
          .arg(r.amount)
          .arg(r.limit);
    case Kind::kBarcodeTooLong:
      return tr("Line %1: the barcode '%2' takes %3 bytes; at most %4 fit.")
          .arg(r.line)
          .arg(value)
          .arg(r.amount)
          .arg(r.limit);
    case Kind::kBarcodeTooShort:
      return tr("Line %1: the barcode '%2' has %3 characters; it must have %4. Untick the 13-digit "
                "check for shorter barcodes.")
          .arg(r.line)
          .arg(value)
          .arg(r.amount)
          .arg(r.limit);
    case Kind::kTooManyBarcodes:
      return tr("The list has %1 barcodes; at most %2 fit. Split it into smaller lists.")
          .arg(r.amount)
          .arg(r.limit);
    case Kind::kDuplicate:
      return tr("Lines %1 and %2 hold the same barcode '%3'. Remove one of them.")
          .arg(r.other_line)
          .arg(r.line)
          .arg(value);
    case Kind::kUnmappable:
      return tr("Line %1 holds the character '%2', which this program cannot store. Replace it.")
          .arg(r.line)
          .arg(QString::fromStdString(r.value));
    default:
      return {};
  }
}

QString ListSummary::WhatToFix(const ListRejection& r) {
  // Nothing was rejected, so not even a hint is given.
  if (r.kind == ListRejection::Kind::kNone) return {};
  QString fix = FileFix(r);
  // The two functions answer for different kinds, so no advice is lost by asking the second only
  // when the first is silent.
  if (fix.isEmpty()) fix = LineFix(r);
  // What the file's form suggests goes first: it is the likely cause of the rest.
  if (!r.hint.empty()) {
    // The hint's own text is the key for its translation; where none is installed, Qt returns the
    // text unchanged.
    const QString hint = QCoreApplication::translate("ListHints", r.hint.c_str());
    // Some kinds, such as kNotText, have only the hint to show; otherwise the hint and the fix go
    // on separate lines.
    return fix.isEmpty() ? hint : hint + QLatin1Char('\n') + fix;
  }
  return fix;
}

}  // namespace quorvane
