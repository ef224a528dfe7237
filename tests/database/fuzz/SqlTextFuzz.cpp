// Fuzz target for the reading of the operator's SQL texts: any text splits into statements that
// are pieces of it in their order, its parameters become markers one for one, the master's
// condition goes in whole or not at all, and nothing reads outside the text.
#include <cstdint>
#include <cstdlib>

#include "database/SqlText.h"

using namespace zoki::sql;

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

  qsizetype from = 0;
  for (const QString& statement : SplitStatements(text)) {
    check(!statement.isEmpty());
    const qsizetype at = text.indexOf(statement, from);
    check(at >= from);
    from = at + statement.size();
    MayStayOpen(statement);
  }

  const TParsedSql parsed = ParseParams(text);
  qsizetype named = 0;
  for (const QString& p : parsed.params) {
    check(!p.isEmpty());
    named += p.size() + 1;
  }
  check(parsed.text.size() == text.size() - named + parsed.params.size());

  const QString linked = AddEqualsCondition(text, "scan_id", "scan_id");
  if (!linked.isEmpty()) {
    check(linked.contains("`scan_id` = :scan_id"));
    check(ParseParams(linked).params.count("scan_id") == parsed.params.count("scan_id") + 1);
  }
  check(TrimControl(text).size() <= text.size());
  return 0;
}
