/*
 * Writes every statement a dry run would send into one file per stage and database. The
 * constructor makes the folder and removes earlier preview files. beginStage sets the name of the
 * next pair of files, and record opens each file on its first statement and appends to it.
 */
#include "app/run/preview_files.h"

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "base/error.h"
#include "base/platform.h"

bool isPreviewFileName(const std::string& name) {
  if (!name.ends_with(".web.sql") && !name.ends_with(".canteen.sql")) return false;
  for (const char* operation : {"import-", "upload-"}) {
    const std::string prefix = operation;
    // A name needs the prefix, two digits, '-' and more after them: "import-01-protokol.web.sql"
    // passes, but "import-1-x.web.sql" does not.
    if (name.size() > prefix.size() + 3 && name.compare(0, prefix.size(), prefix) == 0 &&
        std::isdigit(static_cast<unsigned char>(name[prefix.size()])) &&
        std::isdigit(static_cast<unsigned char>(name[prefix.size() + 1])) && name[prefix.size() + 2] == '-')
      return true;
  }
  return false;
}

PreviewFiles::PreviewFiles(std::string folder) : folder_(std::move(folder)) {
  makeOwnerOnlyFolder(folder_);
  std::error_code ec;
  // Errors from listing or removing go into `ec` and are passed over; only names that
  // isPreviewFileName accepts are removed.
  for (const auto& entry : std::filesystem::directory_iterator(nativePath(folder_), ec))
    if (isPreviewFileName(fromNativePath(entry.path().filename()))) std::filesystem::remove(entry.path(), ec);
}

PreviewFiles::~PreviewFiles() { close(); }

void PreviewFiles::close() {
  for (std::FILE*& f : open_)
    if (f != nullptr) {
      std::fclose(f);
      f = nullptr;
    }
}

void PreviewFiles::beginStage(const std::string& operation, const std::string& stage) {
  close();
  // Stage numbers restart when the operation changes: import 01, 02, then upload 01.
  if (operation != operation_) stageNumber_ = 0;
  operation_ = operation;
  ++stageNumber_;
  // Stages 1 to 9 get a leading zero; 10 and above are written as they are.
  const std::string number = (stageNumber_ < 10 ? "0" : "") + std::to_string(stageNumber_);
  base_ = folder_ + "/" + operation + "-" + number + "-" + stage;
}

void PreviewFiles::record(Dialect dialect, const std::string& statement) {
  // A statement before any beginStage goes into "run-01-start".
  if (base_.empty()) beginStage("run", "start");
  const int index = dialect == Dialect::Web ? 0 : 1;
  std::FILE*& file = open_[index];
  // Files are created on a stage's first statement for that database, so a database with no
  // statements leaves no file.
  if (file == nullptr) {
    const std::string path = base_ + (index == 0 ? ".web.sql" : ".canteen.sql");
    file = createOwnerOnlyFile(path);
    paths_[index] = path;
  }
  const bool terminated = !statement.empty() && statement.back() == ';';
  // Each statement is flushed, so a file holds everything recorded so far even if the run stops.
  const bool ok = std::fwrite(statement.data(), 1, statement.size(), file) == statement.size() &&
                  std::fputs(terminated ? "\r\n" : ";\r\n", file) >= 0 && std::fflush(file) == 0;
  if (!ok) throw AppError::fileCreate(paths_[index], errno);
}
