#include "convert/messages.h"

#include <cstdio>

namespace quorvane::messages {

std::string ListOpenFailed(std::string_view cause) {
  return "The file could not be opened: " + std::string(cause) +
         ". Please check the file path, its access rights, and that no other software holds it "
         "open.";
}

std::string SizeIs(long long size) {
  return "Size is:" + std::to_string(size);
}

std::string ThereAre(long long count) {
  return "There are " + std::to_string(count);
}

std::string BarcodeTooLong(int line) {
  return "The bar code in line " + std::to_string(line) +
         " is larger than to 13 bits. Please adjust it and regenerate it.\r\n";
}

std::string BarcodeTooShort(int line) {
  return "The bar code in line " + std::to_string(line) +
         " is less than 13 digits, please adjust and regenerate\r\n";
}

std::string SameBarcode(int first_line, int second_line) {
  return "Lines " + std::to_string(first_line) + " and " + std::to_string(second_line) +
         " have the same barcode. Please change them and regenerate them.";
}

std::string ListConverted(std::string_view form, std::string_view code_page) {
  return "The list is " + std::string(form) + " text with a byte-order mark: converted to " +
         std::string(code_page) + " before the checks.";
}

std::string CharacterNotInCodePage(int line, int column, std::uint32_t code,
                                   std::string_view code_page) {
  char character[16];
  std::snprintf(character, sizeof character, "U+%04X", static_cast<unsigned>(code));
  return "Line " + std::to_string(line) + ", column " + std::to_string(column) +
         ": the character " + character + " has no place in " + std::string(code_page) +
         ", the code page of the device's texts. Please replace it and save the list again.";
}

}  // namespace quorvane::messages
