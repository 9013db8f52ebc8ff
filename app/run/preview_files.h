#pragma once
// The statement files of a dry run: every statement the run would send, filed by operation, stage and database.

#include <cstdio>
#include <string>

#include "db/dry_run.h"

class PreviewFiles : public StatementRecorder {
 public:
  /// Makes `folder` (owner-only: the diners' script holds their passwords) and removes the statement files an
  /// earlier preview left there. Throws AppError::fileCreate.
  explicit PreviewFiles(std::string folder);
  ~PreviewFiles() override;
  PreviewFiles(const PreviewFiles&) = delete;
  PreviewFiles& operator=(const PreviewFiles&) = delete;

  /// Statements from now on belong to this stage: "<operation>-<nn>-<stage>.web.sql" and ".canteen.sql", nn
  /// counting the operation's stages from 01.
  void beginStage(const std::string& operation, const std::string& stage);

  /// Appends the statement to its stage's file for that database, byte for byte as sent (Windows-1250), then
  /// ";" unless it ends with one, then CR LF. Throws AppError::fileCreate.
  void record(Dialect dialect, const std::string& statement) override;

  /// Closes the open files (they are complete then).
  void close();

 private:
  std::string folder_;
  std::string operation_, base_;
  int stageNumber_ = 0;
  std::FILE* open_[2] = {nullptr, nullptr};  // web, canteen
  std::string paths_[2];
};

/// Whether `name` is a statement file of a preview ("import-01-protokol.web.sql").
bool isPreviewFileName(const std::string& name);
