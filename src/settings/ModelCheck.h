#pragma once

namespace vx {

// Asks the printer for its model id (GS I 1). Only the HRV-450 passes;
// for any other reply, or none, the user decides whether to go on; a query
// whose device went away in the send, or that the closed link or serial port
// kept back, ends the operation without a question.
// The result is Common.CancelFlag (false: go on).
void CheckModel();

// Whether the Set menu's Model ID Check item carries its check mark.
bool ModelCheckOn();

// The callers' convention: CancelFlag := false, then CheckModel when the
// check mark is set. Returns true when the operation may go on.
bool PassModelCheck();
// Whether CheckModel is under way (the operation asks for the model first).
bool ModelCheckUnderWay();

}  // namespace vx
