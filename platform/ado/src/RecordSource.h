// Where an open ADO data set's records come from: the rows of a client cursor, held in memory,
// or a provider's server cursor live on the engine. TCustomADODataSet drives either through
// this one interface, so that each of its hooks is written once; neither knows the engine.
#pragma once

#include "provider/Provider.h"

#include <quorvel/ado/ADOTypes.h>
#include <quorvel/db/DataSet.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ado::detail {

using provider::TFieldKind;

class TRecordSource {
public:
  virtual ~TRecordSource();

  // Each move answers whether a row is current afterwards; a failed Next or Prior leaves the
  // current row where it was. All raise EADOError when the engine fails.
  virtual bool First() = 0;
  virtual bool Last() = 0;
  virtual bool Next() = 0;
  virtual bool Prior() = 0;
  // The current row's position from 1, and the number of rows.
  virtual int64_t RecNo() = 0;
  virtual int64_t RecordCount() = 0;
  // The value of field Field in the current row, as that field holds it.
  virtual rtl::Variant Value(int Field) = 0;
  // A value that leads back to the current row, whatever the order; and back to it: false,
  // with the current row kept, when the bookmark names no row.
  virtual db::TBookmark Bookmark() = 0;
  virtual bool GotoBookmark(const db::TBookmark& Bookmark) = 0;
  // The table the rows come from, or null for a command text.
  virtual const provider::TTableDef* Table() const = 0;
  // Orders the rows by the index called Index of Table() (empty: the table's own order) and
  // keeps the current row current; answers whether a row is current. The index must be one the
  // cursor can follow (the caller checked). Raises EADOError when the engine fails, and then
  // the order is unchanged.
  virtual bool SetIndex(const std::string& Index) = 0;
  // A server cursor's seek (see provider::TCursor::Seek); a client source has none and is never
  // asked.
  virtual bool Seek(std::span<const rtl::Variant> Keys, TSeekOption Option);
  // Goes to the last row, after a seek that found nothing; answers whether there is one.
  virtual bool SettleAtEnd();
  // Reads the current row again; answers whether a row is current. Only a server cursor can.
  virtual bool Resync();
};

// A provider's server cursor on a table as a record source.
std::unique_ptr<TRecordSource> MakeServerSource(std::unique_ptr<provider::TCursor> Cursor);
// Every row of the table Cursor walks, read into memory in Cursor's order; Cursor is kept to
// read them again in another order.
std::unique_ptr<TRecordSource> MakeTableRows(std::unique_ptr<provider::TCursor> Cursor);
// Every row of a prepared statement whose parameters are bound, read into memory; Fields holds
// the fields' kinds, where a field whose kind is not known yet (ftUnknown) takes it from its
// values (see provider::TCommand::ReadRows); they are written back to Fields.
std::unique_ptr<TRecordSource> MakeStatementRows(provider::TCommand& Command,
                                                 std::vector<TFieldKind>& Fields);

} // namespace ado::detail
