#pragma once
// The upload ("odeslat data na internet", Button2Click): refuses while the web holds changes the change import
// has not read, otherwise refreshes the school's data on the web in eight stages and stamps ZAPSANO.

class Shell;
struct Components;
struct RunContext;

/// How an upload that threw no error ended.
enum class UploadResult { Sent, Refused };

/// Disables Button1 and Button2 and hides Button3 and Button4, then runs the pre-check on skola: the upload
/// goes on when precteno is not earlier than poslzmena (NULLs read as day 0), otherwise an error box with
/// OperatorMessage::UnreadChanges (and what blocked the last import) and Button1 and Button2 are enabled again. A
/// school without a skola row is refused with AppError::unknownSchool (thrown) before anything is sent. Then the eight
/// stages, the closing script (CALL of jidelnicek_dopln, ZAPSANO=NOW()), the status "hotovo" and the box "Přeneseno na
/// server.". Each stage, the pre-check ("kontrola") and the closing script ("zaver") are announced by
/// Shell::beginStage. Errors are not caught: the first one ends the run with the buttons still disabled. The trace
/// files go into context.fileFolder. Returns Refused when the
/// pre-check refused the upload, Sent when it ran to its end. When the last import was stopped by a text too long for
/// the canteen (readBlockedImport(context.recordStem); "" keeps none), the refusal's text goes on with
/// blockedImportNote: which changes block and who can mend them.
UploadResult uploadRun(Shell& shell, Components& c, const RunContext& context);
