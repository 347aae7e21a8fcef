/* A program of another project: built only against the installed header and
 * library, with the flags pkg-config gives, it reads a bank statement, then a
 * file of two bank statements through the interface's statement exports alone:
 * the account number and the transactions it lists belong to one and the same
 * account, the first. */
#include <ReRIrar.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    int i;
    if (argc != 3) {
        fprintf(stderr, "usage: %s STATEMENT.ofx TWO_STATEMENTS.ofx\n", argv[0]);
        return 2;
    }
    if (Initialize() != 0) {
        fprintf(stderr, "Initialize failed\n");
        return 1;
    }
    if (BankStatement_ReadOFXDataFile(argv[1]) != 0) {
        fprintf(stderr, "read failed: %s\n", BankStatement_GetLastError2());
        return 1;
    }
    if (strcmp(BankStatement_AccountId(), "555000111") != 0 || BankStatement_TxCount() != 3) {
        fprintf(stderr, "read account \"%s\" with %d transactions, expected 555000111 with 3\n",
                BankStatement_AccountId(), BankStatement_TxCount());
        return 1;
    }

    /* Accounts 1111 (one transaction, A-1) and 2222 (B-1 and B-2), in this order. */
    if (Initialize() != 0 || BankStatement_ReadOFXDataFile(argv[2]) != 0) {
        fprintf(stderr, "read failed: %s\n", BankStatement_GetLastError2());
        return 1;
    }
    if (strcmp(BankStatement_AccountId(), "1111") != 0) {
        fprintf(stderr, "read account \"%s\", expected 1111\n", BankStatement_AccountId());
        return 1;
    }
    if (BankStatement_TxCount() != 1) {
        fprintf(stderr, "account 1111 lists %d transactions, expected 1\n", BankStatement_TxCount());
        return 1;
    }
    for (i = 0; i < BankStatement_TxCount(); ++i) {
        if (strncmp(BankStatement_TxFITID(i), "A-", 2) != 0) {
            fprintf(stderr, "account 1111 lists transaction %s of account 2222\n", BankStatement_TxFITID(i));
            return 1;
        }
    }
    /* Past the first statement's transactions there is nothing to read. */
    if (strcmp(BankStatement_TxFITID(1), "") != 0 || strcmp(BankStatement_TxAmount(1), "") != 0) {
        fprintf(stderr, "index 1 gave \"%s\" beside account 1111\n", BankStatement_TxFITID(1));
        return 1;
    }
    return 0;
}
