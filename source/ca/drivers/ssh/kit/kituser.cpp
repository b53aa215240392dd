// sshkit: the user's toolkit folder, the private key list, the random seed
// and the key generator (RSA pairs in PEM, the form libssh2 reads).
#include "kitint.h"
#include "sshkit.h"

#include <gcrypt.h>
#include <shlobj.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

// Makes and lists the user's SSH key files and points libgcrypt at its seed file. A new key starts
// in ssh_keygen_interactive, which picks a free name and asks for the pass phrase, and goes on to
// ssh_keygen_generate, which turns the libgcrypt numbers into DER, encrypts them if asked, wraps
// them as PEM and hands both texts to KitReplaceFile. The Der and Wire helpers append to the
// caller's string, so the order of the calls is the order of the bytes in the file.
struct SshUserRec {
  char name[256];
};

namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// False means only that the file could not be opened; an empty file gives true and an empty text.
bool ReadAll(const std::string& path, std::string& text) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char block[4096];
  size_t got;
  text.clear();
  while ((got = fread(block, 1, sizeof block, f)) > 0) text.append(block, got);
  fclose(f);
  return true;
}

// DER: a length, an unsigned integer, a sequence.
void DerLength(std::string& out, size_t length) {
  // A length below 128 is its own single byte. A longer one gets a first byte of 0x80 plus the
  // number of length bytes, then the length with the high byte first: 300 is 0x12C and becomes 82
  // 01 2C.
  if (length < 128) {
    out += (char)length;
    return;
  }
  std::string bytes;
  while (length) {
    bytes.insert(bytes.begin(), (char)(length & 0xff));
    length >>= 8;
  }
  out += (char)(0x80 | bytes.size());
  out += bytes;
}

// Unsigned bytes, high byte first. Zero prints as no bytes at all, so one zero byte stands in for
// it; the callers read bytes[0] and rely on that.
std::string MpiBytes(gcry_mpi_t value) {
  unsigned char* buffer = 0;
  size_t length = 0;
  gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, value);
  std::string bytes((const char*)buffer, length);
  gcry_free(buffer);
  if (bytes.empty()) bytes.assign(1, '\0');
  return bytes;
}

// DER integers are signed, so a set top bit would make the number negative; a leading zero byte
// prevents this. 65537 needs none and becomes 02 03 01 00 01, while 0x80 becomes 02 02 00 80.
void DerInteger(std::string& out, gcry_mpi_t value) {
  std::string bytes = MpiBytes(value);
  if ((unsigned char)bytes[0] & 0x80) bytes.insert(bytes.begin(), '\0');
  out += (char)0x02;
  DerLength(out, bytes.size());
  out += bytes;
}

// The wire form's string and mpint.
void WireString(std::string& out, const std::string& bytes) {
  // The length goes out as four bytes, high byte first: "ssh-rsa" is preceded by 00 00 00 07.
  unsigned long n = bytes.size();
  out += (char)(n >> 24);
  out += (char)(n >> 16);
  out += (char)(n >> 8);
  out += (char)n;
  out += bytes;
}

// Follows the same sign rule as DerInteger, but with the four-byte length and no type byte.
void WireMpint(std::string& out, gcry_mpi_t value) {
  std::string bytes = MpiBytes(value);
  if ((unsigned char)bytes[0] & 0x80) bytes.insert(bytes.begin(), '\0');
  WireString(out, bytes);
}

// Finds the list (name value) inside the key and reads element 1, the one behind the name. The
// caller must release the result, which is null when the key has no such element.
gcry_mpi_t Field(gcry_sexp_t key, const char* name) {
  gcry_sexp_t token = gcry_sexp_find_token(key, name, 0);
  if (!token) return 0;
  gcry_mpi_t value = gcry_sexp_nth_mpi(token, 1, GCRYMPI_FMT_USG);
  gcry_sexp_release(token);
  return value;
}

std::string Hex(const unsigned char* data, size_t size) {
  std::string text;
  char two[3];
  for (size_t i = 0; i < size; ++i) {
    snprintf(two, sizeof two, "%02X", data[i]);
    text += two;
  }
  return text;
}

// The PEM body: 64 characters a line.
std::string Pem(const char* label, const std::string& headers, const std::string& der) {
  // The headers stand directly between the BEGIN line and the body, so they must be empty or end
  // with their own blank line. substr stops at the end of the text: 100 characters give lines of
  // 64 and 36.
  std::string b64 = KitBase64((const unsigned char*)der.data(), der.size());
  std::string text = std::string("-----BEGIN ") + label + "-----\n" + headers;
  for (size_t i = 0; i < b64.size(); i += 64) text += b64.substr(i, 64) + "\n";
  return text + "-----END " + label + "-----\n";
}

// Encrypts the key as the traditional PEM form does: AES-128-CBC, the key
// MD5(pass phrase, the first 8 bytes of the IV), padding to the block.
bool Encrypt(std::string& der, const char* passphrase, std::string& headers) {
  unsigned char iv[16], key[16];
  gcry_randomize(iv, sizeof iv, GCRY_STRONG_RANDOM);
  gcry_md_hd_t md;
  if (gcry_md_open(&md, GCRY_MD_MD5, 0)) return false;
  gcry_md_write(md, passphrase, strlen(passphrase));
  gcry_md_write(md, iv, 8);
  memcpy(key, gcry_md_read(md, GCRY_MD_MD5), 16);
  gcry_md_close(md);
  // There are always 1 to 16 padding bytes, each holding the count, so that a reader can strip
  // them. 1190 bytes get 10 bytes of value 10; 1200 is already a multiple of 16 and gets a whole
  // extra block.
  size_t pad = 16 - der.size() % 16;
  der.append(pad, (char)pad);
  gcry_cipher_hd_t cipher;
  bool ok = gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, 0) == 0;
  if (ok) {
    // A null input of length 0 makes libgcrypt encrypt the buffer in place, which works because
    // der was padded to whole blocks above.
    ok = gcry_cipher_setkey(cipher, key, 16) == 0 && gcry_cipher_setiv(cipher, iv, 16) == 0 &&
         gcry_cipher_encrypt(cipher, &der[0], der.size(), 0, 0) == 0;
    gcry_cipher_close(cipher);
  }
  SecureZeroMemory(key, sizeof key);
  // The reader needs the IV to decrypt and to derive the key again, so it travels in clear hex.
  // The blank line at the end separates the headers from the body.
  headers = "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC," + Hex(iv, sizeof iv) + "\n\n";
  return ok;
}

}  // namespace

std::string KitBase64(const unsigned char* data, size_t size) {
  std::string text;
  // Three bytes make a 24-bit group that is cut into four 6-bit indexes into kB64. Missing bytes
  // count as zero bits and their characters become '=': the single byte 0x4D gives "TQ==".
  for (size_t i = 0; i < size; i += 3) {
    unsigned long v = (unsigned long)data[i] << 16;
    if (i + 1 < size) v |= (unsigned long)data[i + 1] << 8;
    if (i + 2 < size) v |= data[i + 2];
    text += kB64[(v >> 18) & 63];
    text += kB64[(v >> 12) & 63];
    text += i + 1 < size ? kB64[(v >> 6) & 63] : '=';
    text += i + 2 < size ? kB64[v & 63] : '=';
  }
  return text;
}

// Writes to "<path>.new" first and moves it over the target only after the flush succeeded, so a
// failed write leaves the old file as it was. The temporary file lies in the same folder, which
// keeps the move on one volume.
unsigned long KitReplaceFile(const std::string& path, const std::string& text) {
  std::string fresh = path + ".new";
  HANDLE file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD put = 0;
  BOOL ok = WriteFile(file, text.data(), (DWORD)text.size(), &put, 0) && put == text.size() && FlushFileBuffers(file);
  // Taken before CloseHandle, which could change the last error.
  DWORD error = ok ? 0 : GetLastError();
  CloseHandle(file);
  if (ok && !MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = GetLastError();
  if (error) DeleteFileA(fresh.c_str());
  return error;
}

SshUser ssh_user_initialize(void) {
  SshUser user = (SshUser)ssh_xcalloc(1, sizeof(SshUserRec));
  DWORD size = sizeof user->name;
  // Without a name the record stays usable, with an empty string.
  if (!GetUserNameA(user->name, &size)) user->name[0] = 0;
  return user;
}

void ssh_user_free(SshUser user) { ssh_xfree(user); }

char* ssh_userdir(SshUser) {
  char base[MAX_PATH];
  if (FAILED(SHGetFolderPathA(0, CSIDL_APPDATA | CSIDL_FLAG_CREATE, 0, 0, base))) return 0;
  std::string dir = std::string(base) + "\\Norvalis";
  CreateDirectoryA(dir.c_str(), 0);
  dir += "\\Ssh2";
  CreateDirectoryA(dir.c_str(), 0);
  // The results of CreateDirectoryA are ignored because it also fails when the folder exists. This
  // check decides instead, and it also rejects a plain file of that name.
  DWORD attributes = GetFileAttributesA(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  return ssh_xstrdup(dir.c_str());
}

SshPrivKeyEntry** ssh_privkey_list(SshUser user) {
  std::vector<SshPrivKeyEntry*> entries;
  char* home = ssh_userdir(user);
  if (home) {
    std::string dir = std::string(home) + "\\UserKeys";
    ssh_xfree(home);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        // In this do-while, continue jumps to the FindNextFileA condition, so a skipped entry
        // still advances the search.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::string name = found.cFileName, path = dir + "\\" + name, text;
        if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".pub") == 0) continue;
        // A file counts as a key by its content, not its name: it must begin with a PEM line and
        // have a private key label somewhere.
        if (!ReadAll(path, text) || text.compare(0, 11, "-----BEGIN ") != 0 ||
            text.find("PRIVATE KEY-----") == std::string::npos)
          continue;
        SshPrivKeyEntry* entry = (SshPrivKeyEntry*)ssh_xcalloc(1, sizeof(SshPrivKeyEntry));
        entry->path = ssh_xstrdup(path.c_str());
        std::string pub = path + ".pub";
        if (GetFileAttributesA(pub.c_str()) != INVALID_FILE_ATTRIBUTES) entry->publicPath = ssh_xstrdup(pub.c_str());
        entry->encrypted = text.find("ENCRYPTED") != std::string::npos;
        entries.push_back(entry);
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
  }
  // The extra zeroed element is the terminating null. With no folder or no keys the caller still
  // gets a valid list holding just that null.
  SshPrivKeyEntry** list = (SshPrivKeyEntry**)ssh_xcalloc(entries.size() + 1, sizeof(SshPrivKeyEntry*));
  for (size_t i = 0; i < entries.size(); ++i) list[i] = entries[i];
  return list;
}

void ssh_privkey_list_free(SshPrivKeyEntry** list) {
  if (!list) return;
  for (SshPrivKeyEntry** e = list; *e; ++e) {
    ssh_xfree((*e)->path);
    ssh_xfree((*e)->publicPath);
    ssh_xfree(*e);
  }
  ssh_xfree(list);
}

void ssh_randseed_load(SshUser user) {
  char* home = ssh_userdir(user);
  if (!home) return;
  std::string path = std::string(home) + "\\random_seed";
  ssh_xfree(home);
  gcry_control(GCRYCTL_SET_RANDOM_SEED_FILE, path.c_str());
}

void ssh_randseed_save(SshUser) { gcry_control(GCRYCTL_UPDATE_RANDOM_SEED_FILE); }

DWORD ssh_keygen_generate(const char* path, int bits, const char* comment, const char* passphrase) {
  if (!KitLibraryReady() || !gcry_check_version(GCRYPT_VERSION)) return ERROR_DLL_INIT_FAILED;
  char request[64];
  // The number carries its digit count as a prefix, so 2048 is sent as "4:2048" and 768 as
  // "3:768". The prefix is right only for sizes of three or four digits.
  ssh_snprintf(request, sizeof request, "(genkey (rsa (nbits %d:%d)))", bits < 1000 ? 3 : 4, bits);
  gcry_sexp_t parameters = 0, pair = 0;
  if (gcry_sexp_new(&parameters, request, 0, 1)) return ERROR_INVALID_PARAMETER;
  gcry_error_t failed = gcry_pk_genkey(&pair, parameters);
  gcry_sexp_release(parameters);
  if (failed) return ERROR_GEN_FAILURE;
  gcry_sexp_t secret = gcry_sexp_find_token(pair, "private-key", 0);
  gcry_mpi_t n = Field(secret, "n"), e = Field(secret, "e"), d = Field(secret, "d"), p = Field(secret, "p"),
             q = Field(secret, "q"), u = Field(secret, "u");
  DWORD error = (n && e && d && p && q && u) ? 0 : ERROR_GEN_FAILURE;
  std::string privateText, publicText;
  if (!error) {
    // libgcrypt keeps p < q and u = p^-1 mod q; PKCS #1 wants
    // qInv = q^-1 mod p, so the two primes change places.
    gcry_mpi_t one = gcry_mpi_set_ui(0, 1), dp = gcry_mpi_new(0), dq = gcry_mpi_new(0), t = gcry_mpi_new(0);
    // Each exponent is d modulo its prime less one, with q taken as the first prime. For p = 3, q
    // = 11 and d = 7, dp is 7 mod 10 = 7 and dq is 7 mod 2 = 1.
    gcry_mpi_sub(t, q, one);
    gcry_mpi_mod(dp, d, t);
    gcry_mpi_sub(t, p, one);
    gcry_mpi_mod(dq, d, t);
    std::string body;
    // The version number 0 as a DER integer. The zero byte is added as a character because it
    // would end a string literal.
    body += "\x02\x01";
    body += '\0';
    DerInteger(body, n);
    DerInteger(body, e);
    DerInteger(body, d);
    DerInteger(body, q);
    DerInteger(body, p);
    DerInteger(body, dp);
    DerInteger(body, dq);
    DerInteger(body, u);
    std::string der = "\x30";
    DerLength(der, body.size());
    der += body;
    SecureZeroMemory(&body[0], body.size());
    std::string headers;
    // When Encrypt fails, the error set here keeps the text built below from being written. A null
    // or empty pass phrase leaves the headers empty and the key in clear.
    if (passphrase && *passphrase && !Encrypt(der, passphrase, headers)) error = ERROR_GEN_FAILURE;
    privateText = Pem("RSA PRIVATE KEY", headers, der);
    SecureZeroMemory(&der[0], der.size());
    std::string blob;
    WireString(blob, "ssh-rsa");
    WireMpint(blob, e);
    WireMpint(blob, n);
    publicText = "ssh-rsa " + KitBase64((const unsigned char*)blob.data(), blob.size()) + " " +
                 (comment ? comment : "") + "\n";
    gcry_mpi_release(one);
    gcry_mpi_release(dp);
    gcry_mpi_release(dq);
    gcry_mpi_release(t);
  }
  // gcry_mpi_release ignores null, so this also cleans up after a key with a missing field.
  for (gcry_mpi_t m : {n, e, d, p, q, u}) gcry_mpi_release(m);
  gcry_sexp_release(secret);
  gcry_sexp_release(pair);
  if (!error) error = KitReplaceFile(std::string(path) + ".pub", publicText);
  if (!error) error = KitReplaceFile(path, privateText);
  if (!privateText.empty()) SecureZeroMemory(&privateText[0], privateText.size());
  return error;
}

DWORD ssh_keygen_interactive(SshUser user, int bits, const char* comment) {
  char* home = ssh_userdir(user);
  if (!home) return ERROR_PATH_NOT_FOUND;
  std::string dir = std::string(home) + "\\UserKeys";
  ssh_xfree(home);
  CreateDirectoryA(dir.c_str(), 0);
  std::string path;
  // A number is free only when neither the private nor the public name exists, so a lone ".pub"
  // file is not overwritten either.
  for (int i = 1; i < 1000; ++i) {
    char name[32];
    ssh_snprintf(name, sizeof name, "\\id_rsa_%d", i);
    path = dir + name;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesA((path + ".pub").c_str()) == INVALID_FILE_ATTRIBUTES)
      break;
  }
  // AllocConsole fails when the process already has a console. That one is then used and must not
  // be freed at the end.
  bool own = AllocConsole() != 0;
  if (own) SetConsoleTitleA("Generate a key pair");
  char first[256], second[256];
  DWORD result = ERROR_CANCELLED;
  for (int tries = 0; tries < 3; ++tries) {
    if (!ssh_console_prompt("Pass phrase (empty for none): ", 0, first, sizeof first) ||
        !ssh_console_prompt("Again: ", 0, second, sizeof second))
      break;
    if (strcmp(first, second) == 0) {
      result = ssh_keygen_generate(path.c_str(), bits, comment, first);
      break;
    }
    // Only waits for Enter; the answer lands in second, which the next round overwrites. After a
    // third mismatch the result is still ERROR_CANCELLED.
    ssh_console_prompt("The pass phrases differ. Press Enter to try again.", 0, second, 2);
  }
  SecureZeroMemory(first, sizeof first);
  SecureZeroMemory(second, sizeof second);
  if (own) FreeConsole();
  return result;
}
