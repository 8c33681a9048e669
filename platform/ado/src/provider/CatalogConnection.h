// A catalog connection: the part of a server provider's TConnection (Provider.h) that every
// server provider writes alike. It owns the engine's connection, describes tables from the
// engine's catalog, keeps the table ReadTable read last for the cursor that usually follows
// (TLastTable), and opens that provider's cursor adapter (CursorAdapter.h) over it. What stays
// the provider's own is its engine: ProviderName, Supports, Execute, Prepare and, where its
// engine keeps them itself, the transactions.
//
// How. TCatalogConnection<TEngine, TCatalogTable, TProviderCursor> is the base of a provider's
// connection (final). TEngine is the engine layer's connection (Describe(), InTransaction());
// TCatalogTable its description of one table; TProviderCursor is made from (TEngine&,
// TCatalogTable, std::string_view Index). The provider's namespace, where TEngine and
// TCatalogTable live, gives (found by argument-dependent lookup, as its Schema.h declares them)
//   TCatalogTable ReadCatalogTable(TEngine& Engine, std::string_view Name);
//   std::vector<std::string> ReadTableNames(TEngine& Engine);
//   TTableDef Describe(const TCatalogTable& Table);
#pragma once

#include "provider/Provider.h"
#include "provider/Schema.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ado::provider {

namespace catalog {

// The provider's catalog functions, reached through its own types.
template <class TEngine> auto ReadTable(TEngine& Engine, std::string_view Name) {
  return ReadCatalogTable(Engine, Name);
}
template <class TEngine> std::vector<std::string> ReadNames(TEngine& Engine) {
  return ReadTableNames(Engine);
}
template <class TCatalogTable> TTableDef DescribeTable(const TCatalogTable& Table) {
  return Describe(Table);
}

} // namespace catalog

template <class TEngine, class TCatalogTable, class TProviderCursor>
class TCatalogConnection : public TConnection {
public:
  std::string Describe() const override { return Engine_.Describe(); }
  bool InTransaction() const noexcept override { return Engine_.InTransaction(); }

  TTableDef ReadTable(std::string_view Name) override {
    return catalog::DescribeTable(Last_.Keep(catalog::ReadTable(Engine_, Name)));
  }
  std::vector<std::string> TableNames() override { return catalog::ReadNames(Engine_); }

  std::unique_ptr<TCursor> OpenCursor(const TTableDef& Table, std::string_view Index) override {
    TCatalogTable table = Last_.Take(
        Table.Name, [&](const std::string& Name) { return catalog::ReadTable(Engine_, Name); });
    return std::make_unique<TProviderCursor>(Engine_, std::move(table), Index);
  }

protected:
  // Connects the engine with EngineArgs (which raises as the engine's connection does).
  template <class... TArgs>
  explicit TCatalogConnection(TArgs&&... EngineArgs)
      : Engine_(std::forward<TArgs>(EngineArgs)...) {}

  TEngine& Engine() noexcept { return Engine_; }
  const TEngine& Engine() const noexcept { return Engine_; }

private:
  TEngine Engine_;
  TLastTable<TCatalogTable> Last_; // the table ReadTable read last
};

} // namespace ado::provider
