#pragma once
// The XLL entry points the toolkit exports, and the controls the stand-in
// host uses in place of the operating system's loader and message loop.
#include "platform/excel/xlapi.h"

extern "C" {
int xlAutoOpen();
int xlAutoClose();
int xlAutoAdd();
int xlAutoRemove();
void xlAutoFree12(LPXLOPER12 oper);
void xlAutoFree(LPXLOPER oper);
LPXLOPER12 xlAddInManagerInfo12(LPXLOPER12 action);
LPXLOPER xlAddInManagerInfo(LPXLOPER action);
int RibbonCallback_12(LPXLOPER12 control);
int RibbonCallback_4(LPXLOPER control);

int QnHostAttach();
int QnHostDetach();
void QnHostSetFunctionWizard(int open);
int QnHostWizardFunction(char* buffer, int size);
const char16_t* QnHostArgumentList(const char16_t* function, int position, char16_t* valueSeparator,
                                   char16_t* itemSeparator);
int QnHostPumpMessages();
void QnHostSetClock(void* clock);
unsigned long long QnHostAutoFreeCount();
}
