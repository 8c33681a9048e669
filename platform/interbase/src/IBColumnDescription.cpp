// Fields from the engine's column descriptions (see IBColumnDescription.h).
#include "IBColumnDescription.h"

#include <string_view>

namespace ib {

// Turns the engine's column descriptions into field definitions and cuts padded CHAR values back
// to their declared length. The divisor found here from the character set converts the described
// byte length of CHAR and VARCHAR columns into characters, so 40 bytes in UTF8 become a field of
// 10. Sets that are not listed count as one byte per character. Trimming works apart from this and
// takes its character count from the caller.
int BytesPerCharacter(int CharSetId) noexcept {
  switch (CharSetId) {
  case 3: // UNICODE_FSS
    return 3;
  case 4:  // UTF8
  case 69: // GB18030
    return 4;
  case 5:  // SJIS_0208
  case 6:  // EUCJ_0208
  case 44: // KSC_5601
  case 56: // BIG_5
  case 57: // GB_2312
  case 67: // GBK
  case 68: // CP943C
    return 2;
  default:
    return 1;
  }
}

db::TFieldDef FieldDefOf(const client::TSqlVarInfo& Column) {
  db::TFieldDef def;
  def.Required = !Column.Nullable;
  using T = db::TFieldType;
  switch (Column.Type) {
  case client::TSqlType::SmallInt:
    def.DataType = T::ftSmallint;
    break;
  case client::TSqlType::Integer:
    def.DataType = T::ftInteger;
    break;
  case client::TSqlType::BigInt:
    def.DataType = T::ftLargeint;
    break;
  case client::TSqlType::Numeric:
    def.DataType = T::ftBCD;
    def.Size = Column.Scale;
    break;
  case client::TSqlType::Float:
  case client::TSqlType::Double:
    def.DataType = T::ftFloat;
    break;
  case client::TSqlType::Date:
    def.DataType = T::ftDate;
    break;
  case client::TSqlType::Time:
    def.DataType = T::ftTime;
    break;
  case client::TSqlType::Timestamp:
    def.DataType = T::ftDateTime;
    break;
  case client::TSqlType::Char:
    def.DataType = T::ftFixedChar;
    def.Size = Column.Length / BytesPerCharacter(Column.CharSetId);
    break;
  case client::TSqlType::VarChar:
    def.DataType = T::ftString;
    def.Size = Column.Length / BytesPerCharacter(Column.CharSetId);
    break;
  case client::TSqlType::Blob:
    // Sub-type 1 is the engine's text blob; the other sub-types are read as plain binary.
    def.DataType = Column.SubType == 1 ? T::ftMemo : T::ftBlob;
    break;
  case client::TSqlType::Boolean:
    def.DataType = T::ftBoolean;
    break;
  case client::TSqlType::Null:
  case client::TSqlType::Array:
  case client::TSqlType::Unknown:
    def.DataType = T::ftUnknown;
    break;
  }
  return def;
}

rtl::Variant TrimPad(rtl::Variant&& Value, int Characters) {
  if (Value.VarType() != rtl::TVarType::String)
    return std::move(Value);
  const std::string_view text = Value.StringView();
  size_t at = 0;
  // Steps over one lead byte and its UTF-8 continuation bytes per character, so at ends as a byte
  // offset. With Characters 2, "é" and six spaces (8 bytes) give at = 3.
  for (int count = 0; at < text.size() && count < Characters; ++count) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
      ++at;
  }
  // Cuts only when nothing but spaces would be lost.
  if (at >= text.size() || text.find_first_not_of(' ', at) != std::string_view::npos)
    return std::move(Value);
  return rtl::Variant(text.substr(0, at));
}

} // namespace ib
