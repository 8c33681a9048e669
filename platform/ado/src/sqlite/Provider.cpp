// The SQLite provider: connections, statements and server cursors of the engine layer behind
// the family's provider seam (see Provider.h).
#include "sqlite/Provider.h"

#include "sqlite/DecimalGuard.h"
#include "sqlite/Handles.h"
#include "sqlite/Schema.h"
#include "sqlite/ServerCursor.h"
#include "sqlite/Values.h"

#include "provider/CursorAdapter.h"
#include "provider/Schema.h"

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <sqlite3.h>

#include <charconv>
#include <utility>

namespace ado::sqlite {

namespace {

using provider::TFieldKind;
using Kinds = std::vector<TFieldKind>;

// The kind of a field that a declared column type gives; ftUnknown when it declares nothing.
TFieldKind DeclaredKind(const TColumnType& Type) {
  return {Type.FieldType,
          Type.FieldType == db::TFieldType::ftBCD || Type.FieldType == db::TFieldType::ftCurrency
              ? Type.Size
              : 0};
}

// The kind a field takes from a value when its declaration gives none.
TFieldKind KindOfValue(const TSqlValue& Value) {
  switch (Value.Class) {
  case TStorageClass::Integer:
    return {db::TFieldType::ftLargeint, 0};
  case TStorageClass::Float:
    return {db::TFieldType::ftFloat, 0};
  case TStorageClass::Blob:
    return {db::TFieldType::ftBlob, 0};
  default:
    return {db::TFieldType::ftString, 0};
  }
}

// A locator (one value, or several for a table without rowid) as a bookmark: the value itself,
// or a variant array of them; empty for no locator (no current row).
db::TBookmark LocatorBookmark(std::span<const TSqlValue> Locator,
                              std::span<const TFieldKind> Kinds) {
  if (Locator.empty())
    return {};
  if (Locator.size() == 1)
    return Locator[0].ToVariant(Kinds[0].Type, Kinds[0].Size);
  std::vector<rtl::Variant> values;
  for (size_t i = 0; i < Locator.size(); ++i)
    values.push_back(Locator[i].ToVariant(Kinds[i].Type, Kinds[i].Size));
  return rtl::VarArrayOf(values);
}

// ---- a statement

class TProviderCommand final : public provider::TCommand {
public:
  TProviderCommand(TConnection& Engine, TStatement Statement, std::string Who)
      : Engine_(Engine), Statement_(std::move(Statement)), Who_(std::move(Who)),
        DecimalTexts_(static_cast<size_t>(Statement_.ParameterCount())) {}

  int ParameterCount() const override { return Statement_.ParameterCount(); }
  std::string ParameterName(int Param) const override {
    const char* name = sqlite3_bind_parameter_name(Statement_.Handle(), Param);
    return name == nullptr ? std::string() : std::string(name + 1); // after ':', '@' or '$'
  }
  void Bind(int Param, const rtl::Variant& Value) override {
    const TSqlValue value = BindVariant(Statement_, Param, Value);
    // A decimal no float holds goes as its text, which the column might still turn into one.
    const bool decimalText =
        Value.VarType() == rtl::TVarType::Decimal && value.Class == TStorageClass::Text;
    DecimalTexts_[static_cast<size_t>(Param - 1)] = decimalText ? value.Bytes : std::string();
  }

  int ColumnCount() const override { return Statement_.ColumnCount(); }
  std::string ColumnName(int Column) const override {
    return sqlite3_column_name(Statement_.Handle(), Column);
  }
  TFieldKind ColumnKind(int Column) const override { return DeclaredKind(Declared(Column)); }
  int ColumnLength(int Column) const override { return Declared(Column).Size; }

  size_t ReadRows(Kinds& Fields, std::vector<rtl::Variant>& Values) override {
    // The engine values first, so that an undeclared column can take its kind from its values.
    const size_t width = Fields.size();
    std::vector<TSqlValue> raw;
    size_t rows = 0;
    {
      TReadScope read(Engine_.ReadHold());
      while (Statement_.Step()) {
        for (size_t i = 0; i < width; ++i)
          raw.emplace_back().Capture(Statement_.Handle(), static_cast<int>(i));
        ++rows;
      }
    }
    for (size_t i = 0; i < width; ++i) {
      if (Fields[i].Type != db::TFieldType::ftUnknown)
        continue;
      Fields[i] = TFieldKind{};
      for (size_t r = 0; r < rows; ++r)
        if (raw[r * width + i].Class != TStorageClass::Null) {
          Fields[i] = KindOfValue(raw[r * width + i]);
          break;
        }
    }
    std::vector<rtl::Variant> values;
    values.reserve(raw.size());
    for (size_t k = 0; k < raw.size(); ++k) {
      const TFieldKind& kind = Fields[k % width];
      values.push_back(raw[k].ToVariant(kind.Type, kind.Size));
    }
    Values = std::move(values);
    return rows;
  }

  int64_t Execute() override {
    // A write must not meet a snapshot pinned for the cursors of the connection.
    Engine_.ReadHold().Release();
    std::vector<std::string> texts;
    for (const std::string& text : DecimalTexts_)
      if (!text.empty())
        texts.push_back(text);
    if (!texts.empty())
      return TDecimalGuard(Engine_, std::move(texts)).Run(Statement_, Who_);
    while (Statement_.Step()) {
    }
    return sqlite3_changes64(Engine_.Handle());
  }

private:
  TColumnType Declared(int Column) const {
    const char* declared = sqlite3_column_decltype(Statement_.Handle(), Column);
    return MapDeclaredType(declared ? declared : "");
  }

  TConnection& Engine_;
  TStatement Statement_;
  std::string Who_;                       // the data set that runs it, for messages
  std::vector<std::string> DecimalTexts_; // per parameter: a decimal bound as text, or empty
};

// ---- a server cursor

// The engine's storage values, converted for the field (see provider/CursorAdapter.h).
class TProviderCursor final
    : public provider::TCursorAdapter<TProviderCursor, TServerCursor, TSqlValue> {
public:
  TProviderCursor(TConnection& Engine, TSchemaTable Table, std::string_view Index)
      : TCursorAdapter(Describe(Table), Engine, Table, Index) {
    // The locator's kinds: a column's field, or an integer for the rowid.
    for (int column : Cursor().LocatorColumns())
      LocatorKinds_.push_back(column < static_cast<int>(Fields().size())
                                  ? Fields()[static_cast<size_t>(column)]
                                  : TFieldKind{db::TFieldType::ftLargeint, 0});
  }

  rtl::Variant FieldValue(const TSqlValue& Raw, const TFieldKind& Kind) const {
    return Raw.ToVariant(Kind.Type, Kind.Size);
  }
  db::TBookmark BookmarkOf(std::span<const TSqlValue> Locator) const {
    return LocatorBookmark(Locator, LocatorKinds_);
  }

  bool GotoBookmark(const db::TBookmark& Bookmark) override {
    const size_t count = LocatorKinds_.size();
    std::vector<TSqlValue> locator(count);
    if (count == 1) {
      AssignVariant(locator[0], Bookmark, 1);
    } else {
      if (!Bookmark.IsArray())
        return false;
      const std::span<const rtl::Variant> values = rtl::VarArrayElements(Bookmark);
      if (values.size() != count)
        return false;
      for (size_t i = 0; i < count; ++i)
        AssignVariant(locator[i], values[i], static_cast<int>(i + 1));
    }
    return Cursor().GotoLocator(locator);
  }

private:
  Kinds LocatorKinds_; // one per locator value
};

// ---- a connection

class TProviderConnection final : public provider::TConnection {
public:
  TProviderConnection(std::string Path, TOpenOptions Options) : Engine_(std::move(Path), Options) {}

  std::string_view ProviderName() const noexcept override { return sqlite::ProviderName; }
  std::string Describe() const override { return rtl::Quoted(Engine_.Path()); }
  bool Supports(provider::TCapability) const noexcept override { return true; }

  void Execute(std::string_view Sql) override { Engine_.Execute(Sql); }
  bool InTransaction() const noexcept override { return Engine_.InTransaction(); }

  provider::TTableDef ReadTable(std::string_view Name) override {
    return sqlite::Describe(Last_.Keep(Schemas_.Read(Engine_, Name)));
  }
  std::vector<std::string> TableNames() override { return ReadTableNames(Engine_); }

  std::unique_ptr<provider::TCommand> Prepare(std::string_view Sql, std::string_view Who) override {
    const std::string who(Who);
    std::string_view rest;
    TStatement statement(Engine_, Sql, false, "Running the SQL of " + who, rest);
    if (!statement)
      provider::RaiseStatementCount(0, Who);
    if (TStatement(Engine_, rest, false, "Reading the SQL of " + who))
      provider::RaiseStatementCount(2, Who);
    return std::make_unique<TProviderCommand>(Engine_, std::move(statement), who);
  }

  std::unique_ptr<provider::TCursor> OpenCursor(const provider::TTableDef& Table,
                                                std::string_view Index) override {
    // The engine's own description of the table, as ReadTable last read it.
    TSchemaTable table = Last_.Take(
        Table.Name, [&](const std::string& Name) { return Schemas_.Read(Engine_, Name); });
    return std::make_unique<TProviderCursor>(Engine_, std::move(table), Index);
  }

  void Refresh() noexcept override { Engine_.ReadHold().Release(); }

private:
  sqlite::TConnection Engine_;
  TSchemaCache Schemas_;                    // the tables read on Engine_; dies before it
  provider::TLastTable<TSchemaTable> Last_; // the table ReadTable read last
};

} // namespace

provider::TTableDef Describe(const TSchemaTable& Table) {
  provider::TTableDef out;
  out.Name = Table.Name;
  for (const TColumnInfo& column : Table.Columns)
    out.Columns.push_back(
        {column.Name, DeclaredKind(column.Type), column.Type.Size, column.NotNull});
  for (const TIndexInfo& index : Table.Indexes) {
    provider::TIndexInfo info = provider::DescribeIndex(index, index.HasExpression());
    for (const TIndexColumn& key : index.Keys)
      info.Keys.push_back({key.Column >= 0 ? key.Column : -1, key.Name, key.Descending,
                           sqlite3_stricmp(key.Collation.c_str(), "NOCASE") == 0});
    out.Indexes.push_back(std::move(info));
  }
  return out;
}

std::unique_ptr<provider::TConnection> OpenProvider(const provider::TConnectionParams& Params,
                                                    std::string_view Who) {
  const std::string path = Params.Value("Data Source");
  if (path.empty())
    db::DatabaseError(Who, "the connection string names no Data Source");
  TOpenOptions options;
  options.MmapSize = DefaultMmapSize;
  if (const std::string* size = Params.Find("Mmap Size")) {
    const std::string_view text = rtl::TrimSpaces(*size);
    int64_t bytes = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (error != std::errc() || end != text.data() + text.size() || bytes < 0)
      db::DatabaseError(Who, "the connection string's Mmap Size is no whole number of bytes");
    options.MmapSize = bytes;
  }
  return std::make_unique<TProviderConnection>(path, options);
}

} // namespace ado::sqlite
