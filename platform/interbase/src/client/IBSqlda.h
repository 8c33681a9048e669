// The engine's XSQLDA, the descriptor through which a prepared statement's parameters go in and
// its rows come out, wrapped so that the rest of the family sees only rtl::Variant values.
//
// Types as they reach a Variant: SMALLINT and INTEGER as Integer, BIGINT as Int64, FLOAT and
// DOUBLE PRECISION as Double, NUMERIC and DECIMAL as Decimal with the column's scale (exact),
// DATE, TIME and TIMESTAMP as DateTime (a TIME on day 0, 1899-12-30), CHAR (with the trailing
// pad the engine gives), VARCHAR and BLOB (read fully) as String, BOOLEAN as Boolean, and a Null
// of any type as Null. Text is in the connection's character set, UTF-8 by default.
#pragma once

#include <quorvel/interbase/Export.h>

#include <quorvel/rtl/Variant.h>

#include <ibase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ib::client {

enum class TSqlType : uint8_t {
  Unknown,   // a type this layer cannot carry (the old QUAD)
  Null,      // a parameter whose type the statement leaves open ("? IS NULL")
  SmallInt,  // 16-bit integer without scale
  Integer,   // 32-bit integer without scale
  BigInt,    // 64-bit integer without scale
  Numeric,   // NUMERIC, DECIMAL: a 16, 32 or 64-bit integer with Scale digits after the point
  Float,     // single precision
  Double,    // double precision
  Date,      // calendar date
  Time,      // time of day
  Timestamp, // date and time of day
  Char,      // fixed-length text
  VarChar,   // variable-length text
  Blob,      // SubType 1 is text, others are bytes
  Boolean,   // true or false
  Array,     // an array column, which this layer does not read
};

// The type's name as the engine writes it: "SMALLINT", "NUMERIC", "BLOB", ...
QV_IB_EXPORT const char* SqlTypeName(TSqlType Type) noexcept;

// What the engine says about one column or parameter of a prepared statement.
struct TSqlVarInfo {
  std::string Name;                  // the column's own name; empty for an expression or parameter
  std::string Alias;                 // the name the select list gives it
  std::string Relation;              // the table it comes from; empty for an expression
  TSqlType Type = TSqlType::Unknown; // its type, as above
  uint8_t Scale = 0;                 // digits after the point for Numeric, 0 otherwise
  int16_t SubType = 0;               // Blob: 1 text, 0 binary; Numeric: 1 NUMERIC, 2 DECIMAL
  int16_t CharSetId = 0;             // character set of Char, VarChar and text Blob, 0 otherwise
  int32_t Length = 0;                // bytes the engine reserves (Char, VarChar: the maximum)
  bool Nullable = false;             // the value may be Null
};

// The handles a blob is read or written with.
struct TBlobContext {
  isc_db_handle* Database;    // the attachment the statement runs on
  isc_tr_handle* Transaction; // the transaction the blob belongs to
};

// The XSQLDA block itself, with the descriptions read from it. Not copyable: the engine holds
// pointers into its buffers while a statement runs.
class QV_IB_EXPORT TSqlda {
public:
  TSqlda();
  TSqlda(const TSqlda&) = delete;
  TSqlda& operator=(const TSqlda&) = delete;
  ~TSqlda();

  // Makes room for Count entries (at least one) and returns the block for the engine to fill.
  // Earlier descriptions are forgotten.
  XSQLDA* Resize(int Count);
  // The block for the engine calls; never null.
  XSQLDA* Get() noexcept { return Block_.get(); }
  // The entries the engine has described and the room there is.
  int Described() const noexcept { return Block_->sqld; }
  int Capacity() const noexcept { return Block_->sqln; }

  int Count() const noexcept { return static_cast<int>(Infos_.size()); }
  // The description at Index (0-based); raises rtl::EListError outside [0, Count).
  const TSqlVarInfo& Info(int Index) const;

protected:
  // Reads Infos_ from the described entries.
  void ReadInfos();

  struct TBlockDeleter {
    void operator()(XSQLDA* Block) const noexcept;
  };
  std::unique_ptr<XSQLDA, TBlockDeleter> Block_; // the engine's descriptor block
  std::vector<TSqlVarInfo> Infos_;               // one description per described entry
};

// The columns of a statement: buffers the engine fetches each row into, read as Variants.
class QV_IB_EXPORT TColumnSqlda : public TSqlda {
public:
  // Gives every described column a buffer and an indicator; call once the engine has described
  // all columns (Described() <= Capacity()).
  void Bind();

  // True when the current row's value at Column is Null. Column must be in [0, Count).
  bool IsNull(int Column) const noexcept;
  // The current row's value at Column as a Variant; blobs are read fully through Blobs. Raises
  // rtl::EListError for a column outside [0, Count), db::EDatabaseError naming the column for an
  // array or unknown type, EIBInterBaseError when reading a blob fails.
  rtl::Variant Value(int Column, const TBlobContext& Blobs) const;

private:
  std::vector<int64_t> Buffer_; // the values of one row, each entry 8-byte aligned
  std::vector<short> Nulls_;    // the null indicators, one per column
};

// The parameters of a statement: Variants kept until execution, then written into the block in
// the types the engine converts from.
class QV_IB_EXPORT TParamSqlda : public TSqlda {
public:
  // Takes the described parameters; every value starts as Null.
  void Bind();

  // Keeps Value for the parameter at Index (0-based) until the next Marshal. Raises
  // rtl::EListError outside [0, Count).
  void SetValue(int Index, const rtl::Variant& Value);
  const rtl::Variant& GetValue(int Index) const;

  // Writes every kept value into the block for execution: Null and Empty as Null, a value for a
  // BLOB parameter as a new blob written through Blobs, DATE, TIME, TIMESTAMP and BOOLEAN
  // parameters converted to their type, text parameters as text, and other values in their own
  // type (integer, exact decimal, double, text) for the engine to convert and range-check.
  // Raises rtl::EConvertError when a value does not convert, db::EDatabaseError naming the
  // parameter for an array value or a text longer than the engine takes, EIBInterBaseError
  // when writing a blob fails.
  void Marshal(const TBlobContext& Blobs);

private:
  // Storage for one parameter's value while the statement executes.
  struct TSlot {
    union {
      int64_t Int64;
      double Double;
      ISC_DATE Date;
      ISC_TIME Time;
      ISC_TIMESTAMP Timestamp;
      ISC_QUAD Quad;
      FB_BOOLEAN Boolean;
    } Data{};         // the value in the engine's layout
    std::string Text; // the text of a converted value
    short Null = 0;   // -1 for Null, 0 otherwise
  };
  std::vector<rtl::Variant> Values_;  // the value kept per parameter
  std::vector<TSlot> Slots_;          // one slot per parameter
  std::vector<short> DescribedTypes_; // the type the engine described per parameter (null bit off)
  std::vector<short> DescribedSubTypes_; // its subtype (character set of text)
};

// Day number conversions between rtl::TDateTime and the engine's DATE (days since 1858-11-17)
// and TIME (1/10000 second since midnight). A TDateTime rounds to the nearest 1/10000 second;
// one read from the engine never decodes past 9999-12-31 23:59:59.999.
QV_IB_EXPORT rtl::TDateTime DateTimeFromEngine(ISC_DATE Date, ISC_TIME Time) noexcept;
QV_IB_EXPORT ISC_TIMESTAMP DateTimeToEngine(rtl::TDateTime Value) noexcept;

} // namespace ib::client
