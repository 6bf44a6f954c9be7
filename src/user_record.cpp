/*
 * Turns a record length code into bytes.
 */
#include "user_record.h"

unsigned rec_len_from_code(std::uint8_t code)
{
	// Codes 0 and 9 both give 180.
	return code == 0 ? DEFAULT_REC_LEN : code * REC_LEN_UNIT;
}
