#pragma once

namespace vx {

struct OtherTab;

// The File menu's print-assist commands: each sends its one frame, with
// no question, no busy state and no wait (the parallel reset pulse and the
// device-id request belong to the parallel link).
void MnuFileSendSelfTest_Click();
void MnuFileSendMemPrint_Click();
void MnuFileSendHexMode_Click();
void MnuFileSendLF10_Click();
void MnuFileSendInit_Click();
void MnuFileSendPCut_Click();
void MnuFileCmdBuzzer_Click();
void MnuFileCmdDrawer_Click(int Index);

// Collects what the printer has sent and shows it byte by byte.
void MnuFileReceiveData_Click();

// Raw send of the Other tab.
void TxtSendData_Change();
void ChkSendDataHex_Click();
void CmdSendData_Click();
// The character set 20h to FFh printed as a table.
void CmdPrint20FF_Click();
// Empties the received-data list after a question.
void CmdRecDataClear_Click();

void connectOtherCommandHandlers(OtherTab& tab);

}  // namespace vx
