// Writing a search's record as text, JSON or CSV.
#include "RecordOutput.h"

#include "HostError.h"
#include "Suggest.h"
#include "Terminal.h"

#include <quorvel/db/DataSet.h>
#include <quorvel/db/FieldType.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace host {

namespace {

// Packs three bytes at a time into 24 bits and cuts them into four digits of six bits. A tail of
// one or two bytes is filled with zero bits, and "=" stands for each byte lacking: the single byte
// "M" (0x4D) gives 19 and 16, so "TQ==".
std::string Base64(const std::string& Bytes) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < Bytes.size(); i += 3) {
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(Bytes[i])) << 16;
    // The cast to unsigned char below matters: a signed char from 0x80 up would widen with its
    // high bits set and overwrite the bits of the byte before it in group.
    if (i + 1 < Bytes.size())
      group |= static_cast<uint32_t>(static_cast<unsigned char>(Bytes[i + 1])) << 8;
    if (i + 2 < Bytes.size())
      group |= static_cast<unsigned char>(Bytes[i + 2]);
    text += Digits[(group >> 18) & 63];
    text += Digits[(group >> 12) & 63];
    text += i + 1 < Bytes.size() ? Digits[(group >> 6) & 63] : '=';
    text += i + 2 < Bytes.size() ? Digits[group & 63] : '=';
  }
  return text;
}

// The field's value as a typed JSON value.
nlohmann::json JsonValue(const db::TField& Field) {
  const rtl::Variant value = Field.Value();
  // Tested before the type switch, so that the conversions below only meet a real value.
  if (value.IsNull() || value.IsEmpty())
    return nullptr;
  switch (Field.DataType()) {
  case db::TFieldType::ftSmallint:
  case db::TFieldType::ftInteger:
  case db::TFieldType::ftLargeint:
  case db::TFieldType::ftWord:
    return value.AsInt64();
  case db::TFieldType::ftFloat:
    return value.AsDouble();
  case db::TFieldType::ftCurrency:
  case db::TFieldType::ftBCD: {
    // A number where a double holds the decimal exactly; its digits as text where it does not.
    const std::string digits = value.AsDecimal().ToString();
    const double number = value.AsDouble();
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.*f",
                  Field.DataType() == db::TFieldType::ftCurrency ? 4 : std::max(0, Field.Size()),
                  number);
    // The printed double is read back as a decimal, so that the same ToString spells both sides.
    // With two decimals 0.10 comes back unchanged and goes out as a number;
    // 12345678901234567890.12 loses digits in a double and goes out as text.
    if (rtl::Variant(std::string(shown)).AsDecimal().ToString() == digits)
      return number;
    return digits;
  }
  case db::TFieldType::ftBoolean:
    return value.AsBoolean();
  case db::TFieldType::ftDate:
  case db::TFieldType::ftTime:
  case db::TFieldType::ftDateTime:
    return FieldText(Field);
  case db::TFieldType::ftBlob:
    // A JSON string must be valid UTF-8, which a blob's bytes need not be.
    return Base64(value.AsString());
  default:
    break;
  }
  return value.AsString();
}

// One CSV field: quoted when it holds a comma, a quote or a line end, quotes doubled.
std::string CsvField(const std::string& Text) {
  if (Text.find_first_of(",\"\r\n") == std::string::npos)
    return Text;
  std::string quoted = "\"";
  // For example a"b becomes "a""b".
  for (char c : Text)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// In CSV a Null therefore looks the same as an empty string.
std::string ShownText(const db::TField& Field) {
  return Field.IsNull() ? std::string() : FieldText(Field);
}

} // namespace

// The match is exact, letter case included: "JSON" raises.
TOutputFormat ParseOutputFormat(const std::string& Text) {
  if (Text == "text")
    return TOutputFormat::Text;
  if (Text == "json")
    return TOutputFormat::Json;
  if (Text == "csv")
    return TOutputFormat::Csv;
  throw EUsageError("--format " + rtl::Quoted(Text) + " is none of [text], [json], [csv]");
}

// The pointers refer to fields owned by DataSet and must not outlive it. Named columns keep the
// order of Columns, and one named twice is returned twice.
std::vector<const db::TField*> ChooseColumns(const db::TDataSet& DataSet,
                                             const std::string& Columns) {
  std::vector<const db::TField*> fields;
  if (Columns.empty()) {
    for (int i = 0; i < DataSet.FieldCount(); ++i)
      fields.push_back(&DataSet.Fields(i));
    return fields;
  }
  std::vector<std::string> names;
  for (int i = 0; i < DataSet.FieldCount(); ++i)
    names.push_back(DataSet.Fields(i).FieldName());
  size_t start = 0;
  while (start <= Columns.size()) {
    // The last name has no semicolon after it: find then gives npos, which min turns into the end
    // of the text. With "A;B" end is 1, then 3, and start becomes 4, past the size, which ends the
    // loop.
    const size_t end = std::min(Columns.find(';', start), Columns.size());
    const std::string name = Columns.substr(start, end - start);
    start = end + 1;
    // Skips what a doubled or trailing semicolon leaves.
    if (name.empty())
      continue;
    const db::TField* field = DataSet.FindField(name);
    if (field == nullptr)
      throw EUsageError("column " + rtl::Quoted(name) + " not found" + SuggestionText(name, names));
    fields.push_back(field);
  }
  return fields;
}

std::string FieldText(const db::TField& Field) {
  const rtl::Variant value = Field.Value();
  const db::TFieldType type = Field.DataType();
  // Null leaves here too, whatever the type, so AsDateTime below is not asked to convert it.
  if (value.IsNull() || (type != db::TFieldType::ftDate && type != db::TFieldType::ftTime &&
                         type != db::TFieldType::ftDateTime))
    return value.AsString();
  const rtl::TIsoForm form = type == db::TFieldType::ftDate   ? rtl::TIsoForm::Date
                             : type == db::TFieldType::ftTime ? rtl::TIsoForm::Time
                                                              : rtl::TIsoForm::DateTime;
  return rtl::FormatIsoDateTime(value.AsDateTime(), form, 'T');
}

// Values are read from the fields only now, so the data set must still stand on the record found.
void WriteResult(std::ostream& Out, TOutputFormat Format, const TSearchResult& Result,
                 bool Colour) {
  switch (Format) {
  case TOutputFormat::Json: {
    // The ordered variant keeps keys as inserted, so columns come out in the chosen order; a plain
    // json object would sort them.
    nlohmann::ordered_json json;
    json["found"] = Result.Found;
    json["table"] = Result.Table;
    json["index"] = Result.Index;
    if (Result.Found) {
      // Starts as an object, so that a record without fields is written as {} and not as null. A
      // column chosen twice appears once, as its key is the same.
      nlohmann::ordered_json record = nlohmann::ordered_json::object();
      for (const db::TField* field : Result.Fields)
        record[field->FieldName()] = JsonValue(*field);
      json["record"] = std::move(record);
    } else {
      json["record"] = nullptr;
    }
    // With the default error handler dump would throw on text that is not valid UTF-8.
    Out << json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return;
  }
  case TOutputFormat::Csv: {
    for (size_t i = 0; i < Result.Fields.size(); ++i)
      Out << (i == 0 ? "" : ",") << CsvField(Result.Fields[i]->FieldName());
    Out << "\n";
    if (Result.Found) {
      for (size_t i = 0; i < Result.Fields.size(); ++i)
        Out << (i == 0 ? "" : ",") << CsvField(ShownText(*Result.Fields[i]));
      Out << "\n";
    }
    return;
  }
  case TOutputFormat::Text:
    break;
  }
  if (!Result.Found) {
    Out << "not found\n";
    return;
  }
  size_t width = 0;
  for (const db::TField* field : Result.Fields)
    width = std::max(width, rtl::TextWidth(field->FieldName()));
  for (const db::TField* field : Result.Fields) {
    const std::string& name = field->FieldName();
    // Cannot go below zero, as width is the largest of these same widths. With names ID and NAME
    // width is 4, so ID gets four spaces and NAME two. The bold codes are added later and do not
    // count.
    const std::string padding(width - rtl::TextWidth(name) + 2, ' ');
    Out << (Colour ? "\x1b[1m" + name + "\x1b[0m" : name) << padding
        << (field->IsNull() ? std::string("(null)") : FieldText(*field)) << "\n";
  }
}

} // namespace host
