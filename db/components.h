#pragma once
// The SQL components the main window owns and hands to the operations by reference.

#include "db/connection.h"
#include "db/query.h"
#include "db/script_runner.h"

struct Components {
  Components(WebSettings web, CanteenSettings canteen)
      : ZConnection1(std::move(web)),
        ZQuery1("ZQuery1", ZConnection1),
        ZSQLProcessor1("ZSQLProcessor1", ZConnection1),
        ZConnection22(std::move(canteen)),
        ZQuery22("ZQuery22", ZConnection22),
        ZSQLProcessor22("ZSQLProcessor22", ZConnection22) {}
  Components(const Components&) = delete;
  Components& operator=(const Components&) = delete;

  WebConnection ZConnection1;
  Query ZQuery1;
  ScriptRunner ZSQLProcessor1;
  CanteenConnection ZConnection22;
  Query ZQuery22;
  ScriptRunner ZSQLProcessor22;
};
