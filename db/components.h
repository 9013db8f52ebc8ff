#pragma once
// The SQL components the main window owns and hands to the operations by reference.

#include "db/canteen_connection.h"
#include "db/query.h"
#include "db/script_runner.h"
#include "db/web_connection.h"

struct Components {
  Components(WebSettings web, CanteenSettings canteen)
      : ZConnection1(std::move(web)),
        ZQuery1("ZQuery1", ZConnection1),
        ZSQLProcessor1(ZConnection1),
        ZConnection22(std::move(canteen)),
        ZQuery22("ZQuery22", ZConnection22),
        ZSQLProcessor22(ZConnection22) {}
  Components(const Components&) = delete;
  Components& operator=(const Components&) = delete;

  WebConnection ZConnection1;       ///< web database (MySQL): the connection
  Query ZQuery1;                    ///< web database: the import's queries, the upload's pre-check
  ScriptRunner ZSQLProcessor1;      ///< web database: the web scripts of the import and the upload
  CanteenConnection ZConnection22;  ///< canteen database (SQL Server): the connection
  Query ZQuery22;                   ///< canteen database: the upload's source queries
  ScriptRunner ZSQLProcessor22;     ///< canteen database: the import's INSERT, the upload's marking scripts
};
