/* ReRIrar: the flat C interface of the program's online banking.
 *
 * Every text is a NUL-terminated UTF-8 byte string. Argument texts are
 * borrowed for the call only. A returned text belongs to its component and
 * stays valid until the next call on the same component (any function with
 * that prefix, and Initialize for all); copy it at once and never free it.
 * Operations return 0 on success and otherwise an error code whose text the
 * component's GetLastError2 gives. Not re-entrant: one call at a time. */
#ifndef RERIRAR_H
#define RERIRAR_H

#ifdef __cplusplus
extern "C" {
#endif

int Initialize(void);
/* Ends the online request under way at once: its operation returns with an
 * error (the request may still have reached the institution). For a progress
 * window's Cancel; does nothing when no request runs. */
void Request_Abort(void);

const char *FiProfile_Config(const char *setting);
const char *FiProfile_GetLastError2(void);
int FiProfile_GetProfile(const char *user, const char *password, const char *url, const char *fid, const char *fiorg,
                         const char *lastUpdate, const char *appId, const char *appVersion);
int FiProfile_MessageSetCount(void);
const char *FiProfile_MessageSetName(int index);
const char *FiProfile_MessageSetAggregate(int index);
const char *FiProfile_MessageSetUrl(int index);
int FiProfile_SignonPinChangeFirst(int realm);

const char *Account_Config(const char *setting);
const char *Account_GetLastError2(void);
int Account_GetInfo(const char *user, const char *password, const char *url, const char *fid, const char *fiorg,
                    const char *lastUpdate, const char *appId, const char *appVersion);
int Account_GetAccCount(void);
const char *Account_GetAccId(int index);
const char *Account_GetAccBankId(int index);
const char *Account_GetAccDescription(int index);
const char *Account_GetAccType(int index);

const char *BankStatement_Config(const char *setting);
const char *BankStatement_GetLastError2(void);
int BankStatement_GetStatement(const char *user, const char *password, const char *accountId, const char *bankId,
                               const char *url, const char *fid, const char *fiorg, const char *startDate,
                               const char *endDate, int accountType, const char *appId, const char *appVersion);
int BankStatement_ReadOFXDataFile(const char *path);
/* Reads a statement file's bytes (length of them, copied) as
 * BankStatement_ReadOFXDataFile reads the file. */
int BankStatement_ReadOFXData(const char *data, int length);
/* Reads the bank statements of the answer that CCStatement_GetStatement last
 * received (an institution may answer a card request for a bank account too),
 * as BankStatement_GetStatement reads its own answer. Fails with 104 when the
 * answer holds no bank statement, or when the card component holds no answer
 * (its last operation was no successful download, or Initialize came since). */
int BankStatement_ReadCardAnswer(void);
const char *BankStatement_AccountId(void);
/* A file or answer may hold several statements, one per account. BankStatement_AccountId
 * and the Tx getters (BankStatement_TxCount and those taking a transaction index)
 * answer for the first of them only. The statements, in document order, are
 * listed below; the transactions of all of them form one list, read with the
 * AllTx getters: statement i owns BankStatement_StatementTxCount(i) of them from
 * BankStatement_StatementFirstTx(i) on. Dates are in the "DateFormat" form; a
 * statement's start and end date are empty when it gives none. */
int BankStatement_StatementCount(void);
const char *BankStatement_StatementAccountId(int index);
const char *BankStatement_StatementCurrency(int index);
int BankStatement_StatementFirstTx(int index);
int BankStatement_StatementTxCount(int index);
const char *BankStatement_StatementStartDate(int index);
const char *BankStatement_StatementEndDate(int index);
int BankStatement_AllTxCount(void);
int BankStatement_TxCount(void);
const char *BankStatement_TxCheckNumber(int index);
const char *BankStatement_TxTypeDescription(int index);
const char *BankStatement_TxDatePosted(int index);
const char *BankStatement_TxPayeeName(int index);
const char *BankStatement_TxAmount(int index);
const char *BankStatement_TxMemo(int index);
const char *BankStatement_TxFITID(int index);
const char *BankStatement_AllTxCheckNumber(int index);
const char *BankStatement_AllTxTypeDescription(int index);
const char *BankStatement_AllTxDatePosted(int index);
const char *BankStatement_AllTxPayeeName(int index);
const char *BankStatement_AllTxAmount(int index);
const char *BankStatement_AllTxMemo(int index);
const char *BankStatement_AllTxFITID(int index);

const char *CCStatement_Config(const char *setting);
const char *CCStatement_GetLastError2(void);
int CCStatement_GetStatement(const char *user, const char *password, const char *cardNumber, const char *url,
                             const char *fid, const char *fiorg, const char *startDate, const char *endDate,
                             const char *appId, const char *appVersion);
int CCStatement_ReadOFXDataFile(const char *path);
/* Reads the credit-card statements of the answer that BankStatement_GetStatement
 * last received, as CCStatement_GetStatement reads its own answer. Fails with
 * 104 when the answer holds no card statement, or when the bank component
 * holds no answer (its last operation was no successful download, or
 * Initialize came since). */
int CCStatement_ReadBankAnswer(void);
/* Reads the credit-card statements of the file (or bytes) that
 * BankStatement_ReadOFXDataFile (or BankStatement_ReadOFXData) last read,
 * without reading or parsing it again: a file may hold statements of every
 * kind. Fails as the bank component's read failed when that read could not
 * read or parse the file, and with 104 when the file holds no card statement
 * or the bank component read none (or Initialize came since). */
int CCStatement_ReadBankFile(void);
const char *CCStatement_CardNumber(void);
/* A file or answer may hold several statements, one per account. CCStatement_CardNumber
 * and the Tx getters (CCStatement_TxCount and those taking a transaction index)
 * answer for the first of them only. The statements, in document order, are
 * listed below; the transactions of all of them form one list, read with the
 * AllTx getters: statement i owns CCStatement_StatementTxCount(i) of them from
 * CCStatement_StatementFirstTx(i) on. Dates are in the "DateFormat" form; a
 * statement's start and end date are empty when it gives none. */
int CCStatement_StatementCount(void);
const char *CCStatement_StatementAccountId(int index);
const char *CCStatement_StatementCurrency(int index);
int CCStatement_StatementFirstTx(int index);
int CCStatement_StatementTxCount(int index);
const char *CCStatement_StatementStartDate(int index);
const char *CCStatement_StatementEndDate(int index);
int CCStatement_AllTxCount(void);
int CCStatement_TxCount(void);
const char *CCStatement_TxTypeDescription(int index);
const char *CCStatement_TxDatePosted(int index);
const char *CCStatement_TxPayeeName(int index);
const char *CCStatement_TxAmount(int index);
const char *CCStatement_TxMemo(int index);
const char *CCStatement_TxFITID(int index);
const char *CCStatement_AllTxTypeDescription(int index);
const char *CCStatement_AllTxDatePosted(int index);
const char *CCStatement_AllTxPayeeName(int index);
const char *CCStatement_AllTxAmount(int index);
const char *CCStatement_AllTxMemo(int index);
const char *CCStatement_AllTxFITID(int index);

const char *InvStatement_Config(const char *setting);
const char *InvStatement_GetLastError2(void);
int InvStatement_GetStatement(const char *user, const char *password, const char *accountId, const char *url,
                              const char *fid, const char *fiorg, const char *brokerId, const char *startDate,
                              const char *endDate, const char *appId, const char *appVersion);
int InvStatement_ReadOFXDataFile(const char *path);
/* Reads the investment statements of the file the bank component last read,
 * as CCStatement_ReadBankFile reads the card statements. */
int InvStatement_ReadBankFile(void);
const char *InvStatement_AccountId(void);
/* A file or answer may hold several statements, one per account. InvStatement_AccountId
 * and the Tx getters (InvStatement_TxCount and those taking a transaction index)
 * answer for the first of them only. The statements, in document order, are
 * listed below; the transactions of all of them form one list, read with the
 * AllTx getters: statement i owns InvStatement_StatementTxCount(i) of them from
 * InvStatement_StatementFirstTx(i) on. Dates are in the "DateFormat" form; a
 * statement's start and end date are empty when it gives none. */
int InvStatement_StatementCount(void);
const char *InvStatement_StatementAccountId(int index);
const char *InvStatement_StatementCurrency(int index);
int InvStatement_StatementFirstTx(int index);
int InvStatement_StatementTxCount(int index);
const char *InvStatement_StatementStartDate(int index);
const char *InvStatement_StatementEndDate(int index);
int InvStatement_AllTxCount(void);
int InvStatement_TxCount(void);
int InvStatement_TxType(int index);
const char *InvStatement_TxDate(int index);
const char *InvStatement_TxTotal(int index);
const char *InvStatement_TxUnits(int index);
const char *InvStatement_TxUnitPrice(int index);
const char *InvStatement_TxMemo(int index);
const char *InvStatement_TxSecurityId(int index);
const char *InvStatement_TxFITID(int index);
const char *InvStatement_TxSubAccountSec(int index);
const char *InvStatement_TxSubAccountFund(int index);
int InvStatement_AllTxType(int index);
const char *InvStatement_AllTxDate(int index);
const char *InvStatement_AllTxTotal(int index);
const char *InvStatement_AllTxUnits(int index);
const char *InvStatement_AllTxUnitPrice(int index);
const char *InvStatement_AllTxMemo(int index);
const char *InvStatement_AllTxSecurityId(int index);
const char *InvStatement_AllTxFITID(int index);
const char *InvStatement_AllTxSubAccountSec(int index);
const char *InvStatement_AllTxSubAccountFund(int index);
int InvStatement_SecCount(void);
const char *InvStatement_SecSecurityId(int index);
const char *InvStatement_SecTicker(int index);

const char *BillPayment_Config(const char *setting);
const char *BillPayment_GetLastError2(void);
/* The result code of the component's last operation: 0 after a success,
 * otherwise the code its operation export returned. The synchronisations
 * return a text instead of a code; this tells their failures apart (a Cancel
 * from a refusal, say). */
int BillPayment_GetLastErrorCode(void);
int BillPayment_PayBill(const char *user, const char *password, const char *fromAccountId, const char *fromBankId,
                        const char *url, const char *fid, const char *fiorg, int fromAccountType, const char *appId,
                        const char *appVersion, const char *payeeName, const char *addr1, const char *addr2,
                        const char *addr3, const char *city, const char *state, const char *postalCode,
                        const char *country, const char *phone, const char *payeeAccount, const char *amount,
                        const char *dateDue, const char *memo, const char *payeeListId);
int BillPayment_ModifyBill(const char *user, const char *password, const char *fromAccountId, const char *fromBankId,
                           const char *url, const char *fid, const char *fiorg, int fromAccountType,
                           const char *appId, const char *appVersion, const char *payeeName, const char *addr1,
                           const char *addr2, const char *addr3, const char *city, const char *state,
                           const char *postalCode, const char *country, const char *phone, const char *payeeAccount,
                           const char *amount, const char *dateDue, const char *memo, const char *paymentId,
                           const char *payeeListId);
int BillPayment_CancelPayment(const char *user, const char *password, const char *url, const char *fid,
                              const char *fiorg, const char *appId, const char *appVersion, const char *paymentId);
const char *BillPayment_SyncPayments(const char *user, const char *password, const char *fromAccountId,
                                     const char *fromBankId, const char *url, const char *fid, const char *fiorg,
                                     int fromAccountType, const char *appId, const char *appVersion,
                                     const char *token);
const char *BillPayment_SyncPayees(const char *user, const char *password, const char *url, const char *fid,
                                   const char *fiorg, const char *appId, const char *appVersion, const char *token);
int BillPayment_AddPayee(const char *user, const char *password, const char *url, const char *fid, const char *fiorg,
                         const char *appId, const char *appVersion, const char *payeeName, const char *addr1,
                         const char *addr2, const char *addr3, const char *city, const char *state,
                         const char *postalCode, const char *country, const char *phone);
int BillPayment_ModifyPayee(const char *user, const char *password, const char *url, const char *fid,
                            const char *fiorg, const char *appId, const char *appVersion, const char *payeeListId,
                            const char *payeeName, const char *addr1, const char *addr2, const char *addr3,
                            const char *city, const char *state, const char *postalCode, const char *country,
                            const char *phone);
int BillPayment_DeletePayee(const char *user, const char *password, const char *url, const char *fid,
                            const char *fiorg, const char *appId, const char *appVersion, const char *payeeListId);
const char *BillPayment_GetPayeeListId(void);
int BillPayment_GetSyncPaymentCount(void);
const char *BillPayment_GetSyncPaymentId(int index);
const char *BillPayment_GetSyncPaymentPayeeListId(int index);
const char *BillPayment_GetSyncPaymentPayeeAccount(int index);
const char *BillPayment_GetSyncPaymentAmount(int index);
const char *BillPayment_GetSyncPaymentDateDue(int index);
const char *BillPayment_GetSyncPaymentMemo(int index);
const char *BillPayment_GetSyncPaymentStatus(int index);
int BillPayment_GetSyncPayeeCount(void);
const char *BillPayment_GetSyncPayeeListId(int index);
const char *BillPayment_GetSyncPayeeName(int index);
const char *BillPayment_GetSyncPayeeAddress1(int index);
const char *BillPayment_GetSyncPayeeAddress2(int index);
const char *BillPayment_GetSyncPayeeAddress3(int index);
const char *BillPayment_GetSyncPayeeCity(int index);
const char *BillPayment_GetSyncPayeeState(int index);
const char *BillPayment_GetSyncPayeePostalCode(int index);
const char *BillPayment_GetSyncPayeeCountry(int index);
const char *BillPayment_GetSyncPayeePhone(int index);

#ifdef __cplusplus
}
#endif

#endif
