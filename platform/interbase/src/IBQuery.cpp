// The query: its SQL, its named parameters bound at each run, and its keyed cursor over the
// derived table of its rows where its trailing ORDER BY allows one.
#include <quorvel/interbase/IBQuery.h>

#include "IBKeyedCursor.h"
#include "IBOrderBy.h"
#include "IBParamPlaces.h"
#include "client/IBStatement.h"

#include <quorvel/db/DatabaseError.h>

#include <algorithm>
#include <map>
#include <string>

namespace ib {

QV_DEFINE_COMPONENT(TIBQuery, TIBStatementDataSet)

TIBQuery::TIBQuery(vcl::TComponent* Owner) : TIBStatementDataSet(Owner) {}

TIBQuery::~TIBQuery() {
  // The hooks of this class end here; close while they still exist.
  Unprepare();
}

TIBParam& TIBQuery::ParamByName(std::string_view Name) {
  TIBParam* param = Params_.FindParam(Name);
  if (param == nullptr)
    db::DatabaseError(DisplayName(), "parameter '" + std::string(Name) + "' not found");
  return *param;
}

void TIBQuery::SetSQL(const std::string& Value) {
  Unprepare();
  SQL_ = Value;
  ParseParams();
}

void TIBQuery::SetParamCheck(bool Value) {
  if (Value == ParamCheck_)
    return;
  Unprepare();
  ParamCheck_ = Value;
  ParseParams();
}

void TIBQuery::ParseParams() {
  std::vector<TIBParam> old;
  old.swap(Params_.Items_);
  Places_.clear();
  if (!ParamCheck_) {
    EngineSql_ = SQL_;
    return;
  }
  std::vector<std::string> names;
  FindParamPlaces(SQL_, EngineSql_, names);
  for (const std::string& name : names) {
    TIBParam* param = Params_.FindParam(name);
    if (param == nullptr) {
      TIBParam made{name, rtl::Null()};
      for (const TIBParam& before : old)
        if (db::SameFieldName(before.Name, name))
          made.Value = before.Value;
      Params_.Items_.push_back(std::move(made));
      param = &Params_.Items_.back();
    }
    Places_.push_back(static_cast<int>(param - Params_.Items_.data()));
  }
}

void TIBQuery::OpenCursor() {
  TIBStatementDataSet::OpenCursor();
  const std::vector<TIBOrderColumn> order = TrailingOrderBy(EngineSql_);
  SetBufferOrder(OrderOfColumns(order));
  if (CursorMode() == TIBCursorMode::cmKeyed && !order.empty())
    OpenKeyed(order);
}

void TIBQuery::OpenKeyed(const std::vector<TIBOrderColumn>& Order) {
  const size_t orderAt = KeyableOrderByAt(EngineSql_);
  if (orderAt == std::string::npos)
    return;
  // The query's rows as a derived table whose columns are named by their place, so that
  // expressions and columns of equal names need no name of their own; its windows bind the
  // parameters' values at the open.
  std::string columns;
  for (int i = 0; i < FieldDefs().Count(); ++i)
    columns += (i == 0 ? "C" : ", C") + std::to_string(i + 1);
  auto cursor = std::make_unique<TIBKeyedCursor>(
      *this, "(\n" + EngineSql_.substr(0, orderAt) + "\n) Q (" + columns + ")", PlaceValues());
  // The order's columns, each the one output column of its name, with the facts of the table
  // or view column it comes from (read once per relation).
  std::map<std::string, std::vector<TColumnFacts>> relations;
  std::vector<TIBKeyedCursor::TKeyColumn> keys;
  for (const TIBOrderColumn& c : Order) {
    const int field = OrderColumnField(c);
    if (field < 0)
      return;
    const client::TSqlVarInfo& info = ColumnInfo(field);
    auto facts = relations.find(info.Relation);
    if (facts == relations.end())
      facts = relations.emplace(info.Relation, ReadColumnFacts(info.Relation)).first;
    const auto column = std::find_if(facts->second.begin(), facts->second.end(),
                                     [&](const TColumnFacts& f) { return f.Name == info.Name; });
    keys.push_back(cursor->MakeKeyColumn("Q.C" + std::to_string(field + 1), field, c.Descending,
                                         column == facts->second.end() ? nullptr : &*column));
  }
  // Rows of an equal key are told apart by the primary key where the query reads one table
  // and holds every column of its primary key.
  std::vector<int> primary;
  const std::string relation = SingleRelationOf(EngineSql_.substr(0, orderAt));
  for (const std::string& column :
       relation.empty() ? std::vector<std::string>() : ReadPrimaryKey(relation)) {
    int field = -1;
    for (int i = 0; field < 0 && i < FieldDefs().Count(); ++i)
      if (ColumnInfo(i).Relation == relation && ColumnInfo(i).Name == column)
        field = i;
    primary.push_back(field);
  }
  cursor->SetOrder(std::move(keys), std::move(primary));
  if (!cursor->WindowsWalkAnIndex()) {
    // Buffered after all, its batches started small as a keyed open's.
    RestartBuffer();
    return;
  }
  UseKeyedCursor(std::move(cursor));
  // From here on every window comes from the same kind of statement, whose rows of an equal
  // key come in one order.
  ReopenCursor();
}

std::string TIBQuery::StatementText() {
  if (SQL_.empty())
    db::DatabaseError(DisplayName(), "no SQL");
  return EngineSql_;
}

std::vector<rtl::Variant> TIBQuery::PlaceValues() const {
  std::vector<rtl::Variant> values;
  values.reserve(Places_.size());
  for (const int place : Places_)
    values.push_back(Params_.Items_[static_cast<size_t>(place)].Value);
  return values;
}

void TIBQuery::BindParams(client::TStatement& Statement) {
  if (!ParamCheck_)
    return;
  if (Statement.ParamCount() != static_cast<int>(Places_.size()))
    db::DatabaseError(DisplayName(),
                      "the statement takes " + std::to_string(Statement.ParamCount()) +
                          " parameters but its SQL names " + std::to_string(Places_.size()));
  Statement.SetParams(PlaceValues());
}

void TIBQuery::Prepare() {
  PreparedRows();
}

void TIBQuery::ExecSQL() {
  Close();
  client::TStatement& statement = PreparedStatement(StatementText());
  BindParams(statement);
  statement.Execute();
  RowsAffected_ = statement.RowsAffected();
  statement.CloseCursor();
}

} // namespace ib
