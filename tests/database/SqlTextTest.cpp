// The SQL text handling under the store's queries: parameters found only where SQL has them,
// the master/detail condition placed where the server reads it, scripts split correctly.
#include <gtest/gtest.h>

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

struct LimitCase {
  const char* sql;
  int at;  // -1: the statement cannot take a LIMIT of its own
};

TEST(SqlText, LimitPositionFindsTheEndOfAPlainSelect) {
  const LimitCase cases[] = {
      {"SELECT * FROM scans", 19},
      {"Select * from scans \n", 19},
      {"SELECT * FROM scans ORDER BY start_freq DESC", 44},
      {"SELECT * FROM scans;", 19},
      {"SELECT * FROM hits -- all", 18},
      {"SELECT * FROM hits WHERE x IN (SELECT y FROM z LIMIT 3)", 55},
      {"SELECT 'LIMIT 1' FROM t", 23},
      {"SELECT * from zoki_data where hit_id =5 LIMIT 1", -1},
      {"SELECT * FROM hits FOR UPDATE", -1},
      {"SELECT * FROM hits LOCK IN SHARE MODE", -1},
      {"SELECT a INTO @x FROM t", -1},
      {"SELECT * FROM a UNION SELECT * FROM b", -1},
      {"UPDATE hits SET notes = ''", -1},
      {"SELECT * FROM a; SELECT * FROM b", -1},
      {"", -1},
  };
  for (const LimitCase& c : cases) EXPECT_EQ(LimitPosition(c.sql), c.at) << c.sql;
}

}  // namespace
