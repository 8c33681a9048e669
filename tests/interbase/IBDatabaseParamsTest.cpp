// The database's Params lines on their own: what each known name sets, and the faults, whose
// messages give the line's number and no text of the line.
#include "IBDatabaseParams.h"

#include <quorvel/db/DatabaseError.h>

#include <gtest/gtest.h>

namespace {

// One list covers the tolerant cases together: a name in upper case, spaces around name and value,
// an empty line that is skipped, and a name with the isc_dpb_ prefix.
TEST(IBDatabaseParams, ReadsTheKnownNamesWithOrWithoutTheirPrefix) {
  ib::TDatabaseParams params;
  ib::ReadParams({" USER_NAME = u ", "", "isc_dpb_password=p=q", "lc_ctype=WIN1252\r",
                  "sql_role_name=R", "page_size=8192", "user_name=last", "connect_timeout = 7"},
                 "DB", params);
  // The user name is given twice, first as u and then as last; the later line wins.
  EXPECT_EQ(params.Connect.UserName, "last");
  // Only the first equals sign separates name from value, so isc_dpb_password=p=q gives p=q.
  EXPECT_EQ(params.Connect.Password, "p=q");
  // The carriage return that ends this line in the list must not become part of the value.
  EXPECT_EQ(params.Connect.CharSet, "WIN1252");
  EXPECT_EQ(params.Connect.RoleName, "R");
  EXPECT_EQ(params.PageSize, 8192);
  EXPECT_EQ(params.Connect.ConnectTimeout, 7);
}

TEST(IBDatabaseParams, AFaultyLineIsNamedByItsNumberAlone) {
  struct TCase {
    std::vector<std::string> Lines;
    const char* Message;
  } cases[] = {
      {{"user_name=u", "password hush"}, "DB: parameter line 2 is not of the form name=value"},
      {{"password hush=x"},
       "DB: parameter line 1 has an unknown name (known: user_name, password, lc_ctype, "
       "sql_role_name, page_size, connect_timeout)"},
      {{"page_size=hush"}, "DB: parameter line 1: [page_size] is not a page size in bytes"},
      {{"page_size=-1"}, "DB: parameter line 1: [page_size] is not a page size in bytes"},
      {{"page_size=99999999999"}, "DB: parameter line 1: [page_size] is not a page size in bytes"},
      {{"connect_timeout=soon"},
       "DB: parameter line 1: [connect_timeout] is not a number of seconds"},
      {{"connect_timeout=-5"},
       "DB: parameter line 1: [connect_timeout] is not a number of seconds"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Lines.back());
    ib::TDatabaseParams params;
    try {
      ib::ReadParams(c.Lines, "DB", params);
      ADD_FAILURE() << "read";
    } catch (const db::EDatabaseError& e) {
      // Comparing the full text, not a part of it, proves that hush from the faulty line does not
      // leak into the message.
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

} // namespace
