// The SQL text handling under the store's queries: parameters found only where SQL has them,
// the master/detail condition placed where the server reads it, scripts split correctly.
#include <gtest/gtest.h>

#include <limits>

#include "database/SqlText.h"

using namespace zoki::sql;

namespace {

struct ParamCase {
  const char* sql;
  const char* text;
  QStringList params;
};

TEST(SqlText, ParseParamsFindsOnlyRealParameters) {
  const ParamCase cases[] = {
      {"SELECT * FROM targets where const_id=:const_id", "SELECT * FROM targets where const_id=?",
       {"const_id"}},
      {"SELECT *  FROM zoki_data WHERE hit_id = :hit_id LIMIT 1",
       "SELECT *  FROM zoki_data WHERE hit_id = ? LIMIT 1", {"hit_id"}},
      {"SELECT * FROM birds WHERE freq >= :lower AND freq <=:upper",
       "SELECT * FROM birds WHERE freq >= ? AND freq <=?", {"lower", "upper"}},
      // Inside texts, quoted names and comments a colon is not a parameter.
      {"SELECT ':no', \":no\", `a:b` FROM t -- :no\nWHERE x = :yes # :no",
       "SELECT ':no', \":no\", `a:b` FROM t -- :no\nWHERE x = ? # :no", {"yes"}},
      {"SELECT 'it''s :no' /* :no */ FROM t WHERE a=:p1 AND b=:p2",
       "SELECT 'it''s :no' /* :no */ FROM t WHERE a=? AND b=?", {"p1", "p2"}},
      {"SELECT 'a\\' :no' FROM t", "SELECT 'a\\' :no' FROM t", {}},
      // Assignments, times and doubled colons are not parameters either.
      {"SET @a := 1", "SET @a := 1", {}},
      {"SELECT 1 FROM t WHERE x::y", "SELECT 1 FROM t WHERE x::y", {}},
      {"SELECT * FROM scans", "SELECT * FROM scans", {}},
  };
  for (const ParamCase& c : cases) {
    const TParsedSql p = ParseParams(c.sql);
    EXPECT_EQ(p.text, QString(c.text)) << c.sql;
    EXPECT_EQ(p.params, c.params) << c.sql;
  }
}

struct ConditionCase {
  const char* sql;
  const char* expected;  // empty: the statement cannot take the condition
};

TEST(SqlText, AddEqualsConditionPlacesTheDetailCondition) {
  const ConditionCase cases[] = {
      {"SELECT * FROM targets", "SELECT * FROM targets WHERE `Const_ID` = :Const_ID"},
      {"SELECT * FROM targets ", "SELECT * FROM targets WHERE `Const_ID` = :Const_ID "},
      {"Select * from scans \n", "Select * from scans WHERE `Const_ID` = :Const_ID \n"},
      {"SELECT * FROM scans ORDER BY start_freq ASC",
       "SELECT * FROM scans WHERE `Const_ID` = :Const_ID ORDER BY start_freq ASC"},
      {"SELECT * FROM hits WHERE a=1 OR b=2 ORDER BY hit_id",
       "SELECT * FROM hits WHERE ( a=1 OR b=2) AND `Const_ID` = :Const_ID ORDER BY hit_id"},
      {"SELECT * FROM hits WHERE a=1 OR b=2", "SELECT * FROM hits WHERE ( a=1 OR b=2) AND `Const_ID` = :Const_ID"},
      {"SELECT * FROM hits WHERE a=1;", "SELECT * FROM hits WHERE ( a=1) AND `Const_ID` = :Const_ID;"},
      {"SELECT * FROM zoki_data where hit_id =5 LIMIT 1",
       "SELECT * FROM zoki_data where ( hit_id =5) AND `Const_ID` = :Const_ID LIMIT 1"},
      // A line comment inside the old condition must not swallow the parenthesis.
      {"SELECT * FROM hits WHERE a=1 -- note\nORDER BY x",
       "SELECT * FROM hits WHERE ( a=1 -- note\n) AND `Const_ID` = :Const_ID\nORDER BY x"},
      // A trailing comment stays after the condition.
      {"SELECT * FROM hits -- all", "SELECT * FROM hits WHERE `Const_ID` = :Const_ID -- all"},
      // WHERE, ORDER and LIMIT inside a sub-select or a text are not the statement's own.
      {"SELECT * FROM hits WHERE scan_id IN (SELECT scan_id FROM scans WHERE x=1 ORDER BY y LIMIT 2)",
       "SELECT * FROM hits WHERE ( scan_id IN (SELECT scan_id FROM scans WHERE x=1 ORDER BY y LIMIT "
       "2)) AND `Const_ID` = :Const_ID"},
      {"SELECT 'where order' FROM t", "SELECT 'where order' FROM t WHERE `Const_ID` = :Const_ID"},
      {"SELECT * FROM hits GROUP BY scan_id",
       "SELECT * FROM hits WHERE `Const_ID` = :Const_ID GROUP BY scan_id"},
      // Statements that cannot take a condition.
      {"SELECT * FROM a UNION SELECT * FROM b", ""},
      {"UPDATE hits SET notes='x'", ""},
      {"SELECT 1", ""},
      {"SELECT * FROM a; SELECT * FROM b", ""},
      {"", ""},
  };
  for (const ConditionCase& c : cases) {
    EXPECT_EQ(AddEqualsCondition(c.sql, "Const_ID", "Const_ID"), QString(c.expected)) << c.sql;
  }
}

TEST(SqlText, AddEqualsConditionRefusesNamesThatAreNotPlain) {
  EXPECT_TRUE(AddEqualsCondition("SELECT * FROM t", "a`; DROP TABLE t; --", "p").isEmpty());
  EXPECT_TRUE(AddEqualsCondition("SELECT * FROM t", "a", "p q").isEmpty());
}

TEST(SqlText, SplitStatementsKeepsSemicolonsInsideTextsAndComments) {
  const QString script =
      "-- header; with a semicolon\n"
      "CREATE TABLE a (x INT, -- one; two\n y TEXT);\n"
      "INSERT INTO a VALUES (1, 'a;b'), (2, \"c;d\");\n"
      "/* between; */\n"
      "INSERT INTO a VALUES (3, 'it''s;');\n"
      "-- trailing comment only\n";
  const QStringList s = SplitStatements(script);
  ASSERT_EQ(s.size(), 3);
  EXPECT_TRUE(s[0].contains("CREATE TABLE a"));
  EXPECT_TRUE(s[0].contains("y TEXT)"));
  EXPECT_EQ(s[1], "INSERT INTO a VALUES (1, 'a;b'), (2, \"c;d\")");
  EXPECT_TRUE(s[2].endsWith("INSERT INTO a VALUES (3, 'it''s;')"));
}

TEST(SqlText, TrimControlRemovesBlanksAndLineBreaksOnly) {
  EXPECT_EQ(TrimControl(" \t\r\nSELECT * FROM scans \r\n"), "SELECT * FROM scans");
  EXPECT_EQ(TrimControl("SELECT  *"), "SELECT  *");
  EXPECT_EQ(TrimControl(""), "");
  EXPECT_EQ(TrimControl("\n\n"), "");
}

struct PagingCase {
  const char* sql;
  TPaging::TKind kind;
  const char* firstPage;  // the text of rows 0 .. 99 (kNone: "")
  qint64 ownCount;        // -1: no own limit
};

TEST(SqlText, EveryQueryIsFetchedAPageAtATime) {
  const PagingCase cases[] = {
      {"SELECT * FROM scans", TPaging::kLimit, "SELECT * FROM scans LIMIT 0, 100", -1},
      {"Select * from scans \n", TPaging::kLimit, "Select * from scans LIMIT 0, 100 \n", -1},
      {"SELECT * FROM scans ORDER BY start_freq DESC", TPaging::kLimit,
       "SELECT * FROM scans ORDER BY start_freq DESC LIMIT 0, 100", -1},
      {"SELECT * FROM scans;", TPaging::kLimit, "SELECT * FROM scans LIMIT 0, 100;", -1},
      {"SELECT * FROM hits -- all", TPaging::kLimit, "SELECT * FROM hits LIMIT 0, 100 -- all", -1},
      {"SELECT * FROM hits WHERE x IN (SELECT y FROM z LIMIT 3)", TPaging::kLimit,
       "SELECT * FROM hits WHERE x IN (SELECT y FROM z LIMIT 3) LIMIT 0, 100", -1},
      {"SELECT 'LIMIT 1' FROM t", TPaging::kLimit, "SELECT 'LIMIT 1' FROM t LIMIT 0, 100", -1},
      // A limit of its own: the pages stay inside it.
      {"SELECT * from zoki_data where hit_id =5 LIMIT 1", TPaging::kLimit,
       "SELECT * from zoki_data where hit_id =5  LIMIT 0, 1", 1},
      {"SELECT * FROM zoki_data LIMIT 1000000", TPaging::kLimit,
       "SELECT * FROM zoki_data  LIMIT 0, 100", 1000000},
      {"SELECT * FROM t LIMIT 20, 50", TPaging::kLimit, "SELECT * FROM t  LIMIT 20, 50", 50},
      {"SELECT * FROM t LIMIT 50 OFFSET 20;", TPaging::kLimit, "SELECT * FROM t  LIMIT 20, 50;", 50},
      {"SELECT * FROM t LIMIT 0", TPaging::kLimit, "", 0},
      // Locking reads take the limit in front of their locking clause.
      {"SELECT * FROM hits FOR UPDATE", TPaging::kLimit, "SELECT * FROM hits  LIMIT 0, 100 FOR UPDATE", -1},
      {"SELECT * FROM hits LIMIT 5 LOCK IN SHARE MODE", TPaging::kLimit,
       "SELECT * FROM hits  LIMIT 0, 5 LOCK IN SHARE MODE", 5},
      {"SELECT * FROM t FOR SYSTEM_TIME ALL", TPaging::kLimit,
       "SELECT * FROM t FOR SYSTEM_TIME ALL LIMIT 0, 100", -1},
      // Set operations and WITH: a trailing limit is the whole result's.
      {"SELECT * FROM a UNION ALL SELECT * FROM b", TPaging::kLimit,
       "SELECT * FROM a UNION ALL SELECT * FROM b LIMIT 0, 100", -1},
      {"SELECT a FROM t UNION SELECT a FROM u ORDER BY a LIMIT 10, 500", TPaging::kLimit,
       "SELECT a FROM t UNION SELECT a FROM u ORDER BY a  LIMIT 10, 100", 500},
      {"(SELECT a FROM t LIMIT 2) UNION (SELECT a FROM u)", TPaging::kLimit,
       "(SELECT a FROM t LIMIT 2) UNION (SELECT a FROM u) LIMIT 0, 100", -1},
      {"WITH x AS (SELECT * FROM t LIMIT 3) SELECT * FROM x", TPaging::kLimit,
       "WITH x AS (SELECT * FROM t LIMIT 3) SELECT * FROM x LIMIT 0, 100", -1},
      // A limit of bound values: the server's rows, read as a derived table.
      {"SELECT * FROM t LIMIT ?", TPaging::kDerived,
       "SELECT * FROM (\nSELECT * FROM t LIMIT ?\n) AS zoki_page LIMIT 0, 100", -1},
      // No rows to page: run as they are.
      {"SELECT a INTO @x FROM t", TPaging::kNone, "", -1},
      {"SELECT * FROM t LIMIT 10 ROWS EXAMINED 100", TPaging::kNone, "", -1},
      {"UPDATE hits SET notes = ''", TPaging::kNone, "", -1},
      {"SHOW TABLES", TPaging::kNone, "", -1},
      {"SELECT * FROM a; SELECT * FROM b", TPaging::kNone, "", -1},
      {"", TPaging::kNone, "", -1},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.sql);
    const TPaging p = PagingOf(c.sql);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.count, c.ownCount);
    if (p.kind != TPaging::kNone) EXPECT_EQ(PageText(p, 0, 100), c.firstPage);
  }
}

TEST(SqlText, SetOperationsAndDerivedTablesAreBuiltWholeForEveryPage) {
  EXPECT_FALSE(PagingOf("SELECT * FROM t ORDER BY a LIMIT 5").materialized);
  EXPECT_FALSE(PagingOf("WITH x AS (SELECT * FROM t) SELECT * FROM x").materialized);
  EXPECT_TRUE(PagingOf("SELECT * FROM a UNION ALL SELECT * FROM b").materialized);
  EXPECT_TRUE(PagingOf("SELECT * FROM a EXCEPT SELECT * FROM b LIMIT 3").materialized);
  EXPECT_TRUE(PagingOf("SELECT * FROM t LIMIT ?").materialized);
  EXPECT_TRUE(DerivedPaging("SELECT * FROM t", "x").materialized);
}

TEST(SqlText, PagesStayInsideTheTextsOwnLimit) {
  const TPaging p = PagingOf("SELECT * FROM t LIMIT 1000, 250");
  EXPECT_EQ(PageText(p, 100, 100), "SELECT * FROM t  LIMIT 1100, 100");
  EXPECT_EQ(PageText(p, 200, 100), "SELECT * FROM t  LIMIT 1200, 50");
  EXPECT_EQ(PageText(p, 250, 100), "");
  EXPECT_EQ(CountText(p), "SELECT COUNT(*) FROM (\nSELECT * FROM t  LIMIT 1000, 250\n) AS zoki_count");
  // Offsets past the 64-bit range saturate instead of wrapping.
  const TPaging huge = PagingOf("SELECT * FROM t LIMIT 18446744073709551615, 18446744073709551615");
  EXPECT_EQ(huge.count, std::numeric_limits<qint64>::max());
  EXPECT_TRUE(PageText(huge, 100, 100).contains(QString::number(std::numeric_limits<qint64>::max())));
}

TEST(SqlText, ADetailTextIsFilteredAsADerivedTable) {
  const TPaging p = DerivedPaging("SELECT * FROM hits UNION SELECT * FROM hits -- both", "Scan_ID");
  EXPECT_EQ(p.kind, TPaging::kDerived);
  EXPECT_EQ(PageText(p, 0, 1),
            "SELECT * FROM (\nSELECT * FROM hits UNION SELECT * FROM hits\n) AS zoki_page "
            "WHERE `Scan_ID` = ? LIMIT 0, 1");
  EXPECT_EQ(DerivedPaging("SHOW TABLES", "Scan_ID").kind, TPaging::kNone);
  EXPECT_EQ(DerivedPaging("SELECT 1", "x; DROP").kind, TPaging::kNone);
}

}  // namespace
