// The client data set file format (FORMAT.md), each of its numbers named once: the magic and
// versions, the section kinds and the sizes of a section's frame, the type codes and option
// bits, the Null flags of a record, the sizes of fixed values, little-endian integers and the
// section check. The reader (ClientFileReader.cpp) and the writer (ClientFileWriter.cpp) take
// them from here.
#pragma once

#include "Crc32.h"

#include <quorvel/db/FieldDef.h>
#include <quorvel/db/IndexDefs.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace cds::format {

// The file's first bytes, then its version as a u32.
inline constexpr uint8_t Magic[8] = {'Q', 'V', 'C', 'D', 'S', 0x0D, 0x0A, 0x1A};
inline constexpr size_t HeaderBytes = sizeof Magic + 4; // the magic and the version
inline constexpr uint32_t FormatVersion = 2;            // what this library writes
inline constexpr uint32_t OldestVersion = 1;            // the oldest it reads: no stored orders

// The kinds of section.
inline constexpr uint8_t SectionStructure = 'S';
inline constexpr uint8_t SectionRecords = 'R';
inline constexpr uint8_t SectionOrder = 'O';
inline constexpr uint8_t SectionEnd = 'E';

// A section's frame: its header (the kind, a u8, and the payload's length, a u32) before the
// payload, its check (a u32) after it.
inline constexpr size_t SectionHeaderBytes = 1 + 4;
inline constexpr size_t CheckBytes = 4;
inline constexpr size_t FrameBytes = SectionHeaderBytes + CheckBytes;

// A records section's payload: the record count (a u32), then the records.
inline constexpr size_t RecordCountBytes = 4;
inline constexpr size_t RecordSectionBytes = 64 * 1024; // a records section closes once this full
// A text or blob value: its length (a u32), then its bytes.
inline constexpr size_t TextLengthBytes = 4;

// An order section's payload: the index, the first row and the row count (u32 each), then each
// row (a u32, the record's place in the file).
inline constexpr uint32_t OrderHeaderBytes = 12;
inline constexpr size_t OrderRowBytes = 4;
inline constexpr uint32_t OrderRowsPerSection =
    (64 * 1024 - OrderHeaderBytes) / static_cast<uint32_t>(OrderRowBytes);
inline constexpr uint32_t FieldListIndex = UINT32_MAX; // the order of the IndexFieldNames index

// The end section's payload: the record total, a u64.
inline constexpr uint32_t EndPayloadBytes = 8;

// The file's type codes, fixed by the format whatever the order of db::TFieldType.
struct TTypeCode {
  uint8_t Code;
  db::TFieldType Type;
};
inline constexpr TTypeCode TypeCodes[] = {
    {1, db::TFieldType::ftString},     {2, db::TFieldType::ftFixedChar},
    {3, db::TFieldType::ftWideString}, {4, db::TFieldType::ftMemo},
    {5, db::TFieldType::ftSmallint},   {6, db::TFieldType::ftInteger},
    {7, db::TFieldType::ftLargeint},   {8, db::TFieldType::ftWord},
    {9, db::TFieldType::ftBoolean},    {10, db::TFieldType::ftFloat},
    {11, db::TFieldType::ftCurrency},  {12, db::TFieldType::ftBCD},
    {13, db::TFieldType::ftDate},      {14, db::TFieldType::ftTime},
    {15, db::TFieldType::ftDateTime},  {16, db::TFieldType::ftBlob},
};

// The file's option bits, likewise fixed.
struct TOptionBit {
  uint32_t Bit;
  db::TIndexOption Option;
};
inline constexpr TOptionBit OptionBits[] = {
    {1u << 0, db::TIndexOption::ixPrimary},       {1u << 1, db::TIndexOption::ixUnique},
    {1u << 2, db::TIndexOption::ixDescending},    {1u << 3, db::TIndexOption::ixCaseInsensitive},
    {1u << 5, db::TIndexOption::ixNonMaintained},
};
inline constexpr uint32_t KnownOptionBits = 0x2F;

// The file's code of Type; 0 for a type the file does not hold.
inline uint8_t CodeOf(db::TFieldType Type) noexcept {
  for (const TTypeCode& t : TypeCodes)
    if (t.Type == Type)
      return t.Code;
  return 0;
}

// Sets Type to the type of Code; false for a code the file does not define.
inline bool TypeOf(uint8_t Code, db::TFieldType& Type) noexcept {
  for (const TTypeCode& t : TypeCodes)
    if (t.Code == Code) {
      Type = t.Type;
      return true;
    }
  return false;
}

// The bytes of a record's Null flags: one bit per field.
constexpr size_t NullBytes(size_t Fields) noexcept {
  return (Fields + 7) / 8;
}

// The bytes a non-null value of a fixed-size type takes in a record.
inline size_t FixedBytes(db::TFieldType Type) noexcept {
  using db::TFieldType;
  switch (Type) {
  case TFieldType::ftBoolean:
    return 1;
  case TFieldType::ftSmallint:
  case TFieldType::ftWord:
    return 2;
  case TFieldType::ftInteger:
    return 4;
  default:
    return 8;
  }
}

// Stores Value at Out little-endian and answers the byte after it.
template <class T> uint8_t* StoreLittle(uint8_t* Out, T Value) noexcept {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  const U bits = static_cast<U>(Value);
  for (size_t i = 0; i < sizeof(T); ++i)
    Out[i] = static_cast<uint8_t>(bits >> (8 * i));
  return Out + sizeof(T);
}

// The little-endian T at P.
template <class T> T LoadLittle(const uint8_t* P) noexcept {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  U bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    bits |= static_cast<U>(static_cast<U>(P[i]) << (8 * i));
  return static_cast<T>(bits);
}

// Stores a section's header, its Kind and payload Length, at Out; answers the byte after it.
inline uint8_t* StoreSectionHeader(uint8_t* Out, uint8_t Kind, uint32_t Length) noexcept {
  Out[0] = Kind;
  return StoreLittle(Out + 1, Length);
}

// The check of a section: the CRC-32 of its header and its Length bytes of Payload.
inline uint32_t Checksum(uint8_t Kind, uint32_t Length, const uint8_t* Payload) noexcept {
  uint8_t header[SectionHeaderBytes];
  StoreSectionHeader(header, Kind, Length);
  return Crc32(Crc32(0, header, sizeof header), Payload, Length);
}

} // namespace cds::format
