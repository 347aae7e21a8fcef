/* A program of another project: built only against the installed header and
 * library, with the flags pkg-config gives, it reads a bank statement. */
#include <ReRIrar.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s STATEMENT.ofx\n", argv[0]);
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
    return 0;
}
