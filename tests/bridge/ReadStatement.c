/* Reads a bank statement file through the library's exports alone, as a
 * program written in C would, and checks what it holds. */
#include "bridge/ReRIrar.h"

#include <stdio.h>
#include <string.h>

/* Counts mismatches instead of stopping at the first, so one run reports them all; main turns a
   nonzero count into exit status 1. */
static int failures = 0;

/* Compares with strcmp, so neither text may be null. */
static void expect(const char *what, const char *actual, const char *expected)
{
    if (strcmp(actual, expected) != 0) {
        fprintf(stderr, "%s: got \"%s\", expected \"%s\"\n", what, actual, expected);
        ++failures;
    }
}

int main(int argc, char **argv)
{
    char copy[64];
    if (argc != 2) {
        fprintf(stderr, "usage: %s STATEMENT.ofx\n", argv[0]);
        /* Status 2 marks wrong usage, apart from the 1 of a failed read or check. */
        return 2;
    }
    Initialize();
    BankStatement_Config("DateFormat=MM/dd/yyyy hh:mm:ss a");
    /* Zero means success. The checks below need a loaded statement, so a failed read ends the
       program here. */
    if (BankStatement_ReadOFXDataFile(argv[1]) != 0) {
        fprintf(stderr, "read failed: %s\n", BankStatement_GetLastError2());
        return 1;
    }
    expect("error text", BankStatement_GetLastError2(), "");
    expect("account", BankStatement_AccountId(), "555000111");
    if (BankStatement_TxCount() != 3) {
        fprintf(stderr, "count: got %d, expected 3\n", BankStatement_TxCount());
        ++failures;
    }
    expect("fitid 0", BankStatement_TxFITID(0), "T-1");
    expect("date 0", BankStatement_TxDatePosted(0), "01/05/2024 12:00:00 AM");
    expect("amount 0", BankStatement_TxAmount(0), "-12.50");
    expect("payee 0", BankStatement_TxPayeeName(0), "Corner Shop");
    expect("memo 0", BankStatement_TxMemo(0), "Milk");
    expect("type 0", BankStatement_TxTypeDescription(0), "Point of Sale");
    expect("check 1", BankStatement_TxCheckNumber(1), "1001");
    expect("date 1", BankStatement_TxDatePosted(1), "02/29/2024 12:00:00 AM");
    /* A text lives until the next call on its component: copy it first. */
    strncpy(copy, BankStatement_TxAmount(2), sizeof copy - 1);
    /* strncpy adds no terminator when the text fills all 63 bytes it may write, so the last byte
       is set by hand. */
    copy[sizeof copy - 1] = '\0';
    /* Called only to end the life of the amount's text; the check below must pass from the copy
       alone. */
    BankStatement_TxFITID(2);
    expect("amount 2", copy, "1500.00");
    /* Three transactions have indexes 0 to 2, so 3 is the first past the end. */
    expect("out of range", BankStatement_TxFITID(3), "");
    expect("negative index", BankStatement_TxAmount(-1), "");
    /* The same file is no card or investment statement. */
    if (CCStatement_ReadOFXDataFile(argv[1]) == 0 || InvStatement_ReadOFXDataFile(argv[1]) == 0) {
        fprintf(stderr, "a bank statement was read as a card or investment statement\n");
        ++failures;
    }
    /* Rests on the card read above having failed. */
    expect("card error", CCStatement_GetLastError2(), "The file holds no credit-card statement.");
    if (failures == 0)
        printf("read 3 transactions through the exports\n");
    return failures == 0 ? 0 : 1;
}
