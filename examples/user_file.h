// Builds user files: the example users, and the fixtures of the tests.
#ifndef USERLIST_EXAMPLES_USER_FILE_H
#define USERLIST_EXAMPLES_USER_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct User {
	std::int16_t level;
	std::string name, from, phone;
};

// Invented users, at least one of each level letter, one level without a
// letter, one name that fills its column exactly, one place that overflows,
// and names in code page 437, as a DOS board keeps them.
inline const std::vector<User> EXAMPLE_USERS = {
    {10, "Sysop", "Fairbanks, AK", "(907) 555-0100"},
    {11, "Hannah Cole", "Juneau, AK", "(907) 555-0161"},
    {8, "Arthur Penrose", "Boise, ID", "(208) 555-0133"},
    {7, "Clara Mendez", "Tucson, AZ", "(520) 555-0177"},
    {6, "Ethan Brooks", "Lincoln, NE", "(402) 555-0119"},
    {6, "Mei Tanaka", "Sacramento, CA", "(916) 555-0142"},
    {5, "Farrah Quinn", "Duluth, MN", "(218) 555-0108"},
    {5, "Oskar Lindqvist", "Minneapolis, MN", "(612) 555-0190"},
    {4, "Priya Raman", "Ann Arbor, MI", "(734) 555-0156"},
    {4, "Maximilian Thornbury", "Burlington, VT", "(802) 555-0124"},
    {3, "Walter Ng", "Portland, OR", "(503) 555-0187"},
    {3, "Rosa Delgado", "Santa Fe, NM", "(505) 555-0112"},
    {3, "Gwen Llewellyn", "Llanfairpwllgwyngyll, Wales", "01248 555012"},
    {2, "Nadia Petrova", "Erie, PA", "(814) 555-0165"},
    {2, "Tom Baker", "Reno, NV", "(775) 555-0139"},
    {1, "Leon Fischer", "Madison, WI", "(608) 555-0171"},
    {1, "Ivy Chen", "Eugene, OR", "(541) 555-0128"},
    {0, "Dave Miller", "Topeka, KS", "(785) 555-0103"},
    {0, "Greta Holm", "Fargo, ND", "(701) 555-0150"},
    {9, "Bob Kranz", "Provo, UT", "(801) 555-0198"},
    {9, "Sam Okafor", "Albany, NY", "(518) 555-0145"},
    {-2, "Tina Trial", "Dover, DE", "(302) 555-0181"},
    {-2, "Theo Newcomb", "Helena, MT", "(406) 555-0116"},
    {12, "Old Account", "Unknown", ""},
    {7, "Carmen Ortiz", "El Paso, TX", "(915) 555-0193"},
    {3, "J\x81rgen M\x81ller", "M\x81nchen, Bayern", "+49 89 555012"},
    {5, "Fran\x87ois G\x82rard",
     "Qu\x82"
     "bec, QC",
     "(418) 555-0147"},
    {2,
     "\x80"
     "elik Arslan",
     "Z\x81rich, Schweiz", "044 555 01 23"},
};

// The room in a record that each text may take, NUL included.
inline constexpr std::size_t NAME_AT = 0, NAME_ROOM = 36;
inline constexpr std::size_t FROM_AT = 36, FROM_ROOM = 57;
inline constexpr std::size_t PHONE_AT = 93, PHONE_ROOM = 47;
inline constexpr std::size_t LEVEL_AT = 140, CODE_AT = 161;

inline std::size_t record_length(unsigned code)
{
	return code == 0 ? 180 : code * 20u;
}

// Writes text and its NUL at rec + at, within room and within the record.
inline void put_text(unsigned char *rec, std::size_t rec_len, std::size_t at, std::size_t room,
		     const std::string &text)
{
	std::string s = text.substr(0, room - 1);
	s.push_back('\0');
	for (std::size_t i = 0; i < s.size() && at + i < rec_len; i++)
		rec[at + i] = static_cast<unsigned char>(s[i]);
}

// Fills the record at rec with zeros and the fields of user, leaving out
// whatever lies past the end of a short record.
inline void put_user(unsigned char *rec, std::size_t rec_len, const User &user)
{
	std::memset(rec, 0, rec_len);
	put_text(rec, rec_len, NAME_AT, NAME_ROOM, user.name);
	put_text(rec, rec_len, FROM_AT, FROM_ROOM, user.from);
	put_text(rec, rec_len, PHONE_AT, PHONE_ROOM, user.phone);
	if (LEVEL_AT + 2 <= rec_len) {
		auto level = static_cast<std::uint16_t>(user.level);
		rec[LEVEL_AT] = static_cast<unsigned char>(level & 0xff);
		rec[LEVEL_AT + 1] = static_cast<unsigned char>(level >> 8);
	}
}

// A user file of the given users, one record each, with the length code at
// byte 161 of the file (when the file reaches it) and trail more bytes of a
// record that the file cuts off.
inline std::string make_user_file(const std::vector<User> &users, unsigned code,
				  std::size_t trail = 0)
{
	std::size_t rec_len = record_length(code);
	std::string file(users.size() * rec_len + rec_len, '\0');

	for (std::size_t i = 0; i < users.size(); i++)
		put_user(reinterpret_cast<unsigned char *>(&file[i * rec_len]), rec_len, users[i]);
	put_user(reinterpret_cast<unsigned char *>(&file[users.size() * rec_len]), rec_len,
		 users.empty() ? User{} : users[0]);
	file.resize(users.size() * rec_len + (trail < rec_len ? trail : rec_len - 1));
	if (file.size() > CODE_AT)
		file[CODE_AT] = static_cast<char>(code);
	return file;
}

#endif
