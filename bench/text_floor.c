/* The floor of a text print: what any program that prints the year's book in the text layout
 * must at least do, with nothing of the program around it. It reads the year's entries in one
 * SELECT in table order, sums them by establishment, month, origin, code and account (and the ST
 * and DIFAL/FCP figures by state), then formats every line of the book: a header on every page,
 * the entries' and exits' tables with each code's description wrapped in its cell, the totals by
 * first digit and in all, the assessment's lines and a page for each state with figures.
 *
 * Usage: text_floor DATABASE FIRST DAY-AFTER OUTPUT   (dates yyyy-mm-dd)
 * Prints "floor: ROWS rows, LINES lines, BYTES bytes, PAGES pages" on standard output. */
#include <sqlite3.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Turns a period of table rows into a paged text book. main loads the establishments and codes,
   then adds each entry to hash tables through group_of and state_of. Both tables are packed and
   sorted, so the groups of an establishment and month lie side by side, and movement, assessment
   and state_page print them run by run. All text goes through put into one buffer, while end_line,
   need and page_header share the counters that decide page breaks. */
#define MAX_TEXT 64
/* Counts the header lines too, since page_line starts at 0 before the header is written. */
#define LINES_PER_PAGE 64
#define OUT_CHUNK (1 << 20)

/* Does not return, so callers go on without a check. Pass db only when SQLite holds the message;
   NULL leaves that part empty. */
static void die(const char* what, sqlite3* db) {
  fprintf(stderr, "text_floor: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
  exit(1);
}

/* Never returns NULL. The block may move, so pointers into the old one are void after the call; a
   NULL p allocates a new block. */
static void* grow(void* p, size_t n) {
  void* q = realloc(p, n);
  if (!q) die("memory", NULL);
  return q;
}

/* ---- output ---- */
static FILE* out;
static char* buf;
static size_t used;
/* lines and pages run over the whole output; page_line restarts with each page. */
static long lines, pages, page_line;

static void flush_out(void) {
  if (used && fwrite(buf, 1, used, out) != used) die("write", NULL);
  used = 0;
}
/* Flushes first when the text would not fit, so n must be at most OUT_CHUNK, and main must have
   allocated buf. */
static void put(const char* s, size_t n) {
  if (used + n > OUT_CHUNK) flush_out();
  memcpy(buf + used, s, n);
  used += n;
}
/* The one place that counts lines, so a newline written through put directly would upset the page
   breaks. */
static void end_line(void) {
  put("\n", 1);
  ++lines;
  ++page_line;
}
static void pad(size_t n) {
  static const char spaces[] = "                                                                  ";
  while (n > 0) {
    size_t k = n < sizeof spaces - 1 ? n : sizeof spaces - 1;
    put(spaces, k);
    n -= k;
  }
}
static void repeat(char c, size_t n) {
  for (size_t i = 0; i < n; ++i) put(&c, 1);
}
/* The number of characters of UTF-8 text. */
static size_t width(const char* s, size_t n) {
  size_t w = 0;
  /* UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes of "Ç" count
     as one character. */
  for (size_t i = 0; i < n; ++i) w += ((unsigned char)s[i] & 0xC0) != 0x80;
  return w;
}
/* Pads by characters, not bytes, so accented text keeps the columns aligned. Text wider than the
   cell is written whole. */
static void left(const char* s, size_t n, size_t cell) {
  size_t w = width(s, n);
  put(s, n);
  if (w < cell) pad(cell - w);
}
static void centered(const char* s, size_t cell) {
  size_t n = strlen(s), w = width(s, n);
  /* "S A Í D A S" is 11 characters wide, so a cell of 144 puts 66 spaces before it. Nothing is
     padded after the text. */
  size_t before = w < cell ? (cell - w) / 2 : 0;
  pad(before);
  put(s, n);
  end_line();
}
/* 1.234.567,89, right-aligned in `cell`. */
static void amount(double value, size_t cell) {
  char digits[32], text[48];
  /* Rounds half a cent away from zero, because the cast alone would cut towards zero. A value such
     as -0.004 becomes 0 cents and so prints without a sign. */
  long long cents = (long long)(value * 100.0 + (value < 0 ? -0.5 : 0.5));
  int negative = cents < 0;
  unsigned long long u = negative ? (unsigned long long)-cents : (unsigned long long)cents;
  int n = 0;
  /* Digits come out lowest first. At least three are made, so 5 cents become 0,05 and not a bare
     5. */
  do {
    digits[n++] = (char)('0' + u % 10);
    u /= 10;
  } while (u > 0 || n < 3);
  int k = 0;
  if (negative) text[k++] = '-';
  /* Written from the highest digit down. Index 2 is the units digit, so the comma follows it, and
     a point follows every third digit above it: 123456789 cents give 1.234.567,89. */
  for (int i = n - 1; i >= 0; --i) {
    text[k++] = digits[i];
    if (i == 2)
      text[k++] = ',';
    else if (i > 2 && (i - 2) % 3 == 0)
      text[k++] = '.';
  }
  if ((size_t)k < cell) pad(cell - (size_t)k);
  put(text, (size_t)k);
}

/* ---- the establishments and the codes ---- */
struct estab {
  int company, code;
  char name[MAX_TEXT], ie[MAX_TEXT], cnpj[MAX_TEXT];
};
static struct estab* estabs;
static size_t estab_count;

/* An entry of the codes table; the array is sorted by code so that describe can search it. */
struct code {
  char code[16];
  char text[256];
};
static struct code* codes;
static size_t code_count;

/* A SQL NULL arrives as a null pointer and becomes an empty string. Longer text is cut to size - 1
   bytes. */
static void copy_text(char* to, size_t size, const unsigned char* from) {
  snprintf(to, size, "%s", from ? (const char*)from : "");
}

/* A linear search that returns NULL for an unknown pair. The result points into estabs, so main
   can subtract estabs from it to get the index. */
static const struct estab* find_estab(int company, int code) {
  for (size_t i = 0; i < estab_count; ++i)
    if (estabs[i].company == company && estabs[i].code == code) return &estabs[i];
  return NULL;
}
/* Serves both qsort and bsearch, which must agree on the order. */
static int compare_codes(const void* a, const void* b) {
  return strcmp(((const struct code*)a)->code, ((const struct code*)b)->code);
}
/* Works only once main has sorted codes. An unknown code gives an empty text, which row prints as
   a blank cell. */
static const char* describe(const char* code) {
  struct code key;
  /* Only the code of the key is filled, as compare_codes reads nothing else. */
  snprintf(key.code, sizeof key.code, "%s", code);
  const struct code* found = bsearch(&key, codes, code_count, sizeof *codes, compare_codes);
  return found ? found->text : "";
}

/* ---- the groups ---- */
struct group {
  int company, code, month;
  char origin;
  char cfop[16], account[MAX_TEXT];
  /* In the order of the query: VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, OUTRASICMS. */
  double sums[5];
  /* Zero marks a free slot, which is why the table comes from calloc. */
  int used;
};
struct state_sums {
  int company, code, month;
  char state[8];
  /* ST base and ST of the entries in 0 and 1, of the exits in 2 and 3; DIFAL of exits and entries
     in 4 and 5; FCP of exits and entries in 6 and 7. */
  double sums[8];
  int used;
};
static struct group* groups;
/* The slot count stays a power of two, because the probing masks with group_slots - 1. */
static size_t group_slots, group_count;
static struct state_sums* states;
static size_t state_slots, state_count;

/* Takes the hash so far and returns it extended, so a key can be hashed field by field. The
   multiplication wraps, which is defined for unsigned integers. */
static uint64_t mix(uint64_t h, const void* data, size_t n) {
  const unsigned char* p = data;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
  return h;
}

/* Finds the group with this key or adds one with zero sums. The pointer holds only until the next
   call, which may move the table. */
static struct group* group_of(int company, int code, int month, char origin, const char* cfop,
                              const char* account) {
  /* Grows at half full, so a probe always meets a free slot and ends. The first call makes 65536
     slots; the table doubles once 32768 are taken. */
  if (group_count * 2 >= group_slots) {
    size_t old = group_slots;
    struct group* was = groups;
    group_slots = old ? old * 2 : 1 << 16;
    groups = calloc(group_slots, sizeof *groups);
    if (!groups) die("memory", NULL);
    group_count = 0;
    for (size_t i = 0; i < old; ++i)
      if (was[i].used) {
        /* Every group is placed anew, since its slot depends on the table's size. The new table is
           only a quarter full after this, so the inner call never grows it again. The old table is
           freed after the loop because the keys passed here lie in it. */
        struct group* g = group_of(was[i].company, was[i].code, was[i].month, was[i].origin,
                                   was[i].cfop, was[i].account);
        memcpy(g->sums, was[i].sums, sizeof g->sums);
      }
    free(was);
  }
  uint64_t h = 1469598103934665603ULL;
  /* An array of ints has no padding, so each hashed byte belongs to the key. */
  int ints[3] = {company, code, month};
  h = mix(h, ints, sizeof ints);
  h = mix(h, &origin, 1);
  h = mix(h, cfop, strlen(cfop));
  /* Keeps the two texts apart in the hash: without it "51" and "02" would hash like "5" and "102". */
  h = mix(h, "|", 1);
  h = mix(h, account, strlen(account));
  /* Linear probing: the search starts at the hash's slot and steps on, wrapping from the last slot
     to 0. A free slot proves that the key is absent, which holds because groups are never removed. */
  for (size_t i = h & (group_slots - 1);; i = (i + 1) & (group_slots - 1)) {
    struct group* g = &groups[i];
    if (!g->used) {
      g->used = 1;
      g->company = company;
      g->code = code;
      g->month = month;
      g->origin = origin;
      snprintf(g->cfop, sizeof g->cfop, "%s", cfop);
      snprintf(g->account, sizeof g->account, "%s", account);
      ++group_count;
      return g;
    }
    if (g->company == company && g->code == code && g->month == month && g->origin == origin &&
        strcmp(g->cfop, cfop) == 0 && strcmp(g->account, account) == 0)
      return g;
  }
}

/* Works as group_of does, with the state as the last part of the key; the returned pointer is
   likewise good only until the next call. */
static struct state_sums* state_of(int company, int code, int month, const char* state) {
  /* Starts with 16384 slots and doubles once half of them are taken. */
  if (state_count * 2 >= state_slots) {
    size_t old = state_slots;
    struct state_sums* was = states;
    state_slots = old ? old * 2 : 1 << 14;
    states = calloc(state_slots, sizeof *states);
    if (!states) die("memory", NULL);
    state_count = 0;
    for (size_t i = 0; i < old; ++i)
      if (was[i].used) {
        struct state_sums* s = state_of(was[i].company, was[i].code, was[i].month, was[i].state);
        memcpy(s->sums, was[i].sums, sizeof s->sums);
      }
    free(was);
  }
  uint64_t h = 1469598103934665603ULL;
  int ints[3] = {company, code, month};
  h = mix(h, ints, sizeof ints);
  h = mix(h, state, strlen(state));
  for (size_t i = h & (state_slots - 1);; i = (i + 1) & (state_slots - 1)) {
    struct state_sums* s = &states[i];
    if (!s->used) {
      s->used = 1;
      s->company = company;
      s->code = code;
      s->month = month;
      snprintf(s->state, sizeof s->state, "%s", state);
      ++state_count;
      return s;
    }
    if (s->company == company && s->code == code && s->month == month &&
        strcmp(s->state, state) == 0)
      return s;
  }
}

/* Company, code and month come first, so main finds each book part as one run. Within it the codes
   ascend, which movement needs for its subtotals by first digit. */
static int compare_groups(const void* a, const void* b) {
  const struct group *x = a, *y = b;
  if (x->company != y->company) return x->company < y->company ? -1 : 1;
  if (x->code != y->code) return x->code < y->code ? -1 : 1;
  if (x->month != y->month) return x->month < y->month ? -1 : 1;
  if (x->origin != y->origin) return x->origin < y->origin ? -1 : 1;
  int c = strcmp(x->cfop, y->cfop);
  return c ? c : strcmp(x->account, y->account);
}
/* Leads with the same three keys as compare_groups, so main can walk both arrays forward together. */
static int compare_states(const void* a, const void* b) {
  const struct state_sums *x = a, *y = b;
  if (x->company != y->company) return x->company < y->company ? -1 : 1;
  if (x->code != y->code) return x->code < y->code ? -1 : 1;
  if (x->month != y->month) return x->month < y->month ? -1 : 1;
  return strcmp(x->state, y->state);
}

/* ---- the book's lines ---- */
static const struct estab* page_estab;
/* Set by main before each establishment and month is printed; page_header reads them. */
static int page_month, page_year;
/* Runs on through the whole output and does not restart with an establishment. */
static long sheet;
/* Kept between pages, so a table that runs over repeats its title. NULL leaves the title line out. */
static const char* page_title;

/* Starts a page, and needs page_estab, page_month and page_year to be set. It writes seven lines
   with a title, six without. */
static void page_header(void) {
  /* The form feed goes between pages, so the first page has none before it. */
  if (pages > 0) put("\f", 1);
  ++pages;
  page_line = 0;
  char line[160];
  /* 55 + 34 + 44 + 11 characters fill the 144 of a line. */
  pad(55);
  put("LIVRO REGISTRO DE APURAÇÃO DO ICMS", strlen("LIVRO REGISTRO DE APURAÇÃO DO ICMS"));
  pad(44);
  put("Livro: 0001", 11);
  end_line();
  int n = snprintf(line, sizeof line, "Folha: %04ld", ++sheet);
  pad(133);
  put(line, (size_t)n);
  end_line();
  n = snprintf(line, sizeof line, "Contribuinte: %s", page_estab->name);
  put(line, (size_t)n);
  end_line();
  n = snprintf(line, sizeof line, "Inscrição Estadual: %-44sCNPJ: %s", page_estab->ie,
               page_estab->cnpj);
  put(line, (size_t)n);
  end_line();
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  n = snprintf(line, sizeof line, "Período:      01/%02d/%04d a %02d/%02d/%04d", page_month,
               page_year, days[page_month - 1], page_month, page_year);
  put(line, (size_t)n);
  end_line();
  if (page_title) centered(page_title, 144);
  end_line();
}
/* Call before a block of lines that must stay together. With 62 lines on the page two more fit,
   while three would make 65 and so start a new page. */
static void need(long count) {
  if (page_line + count > LINES_PER_PAGE) page_header();
}
static void rule(char c) {
  repeat(c, 144);
  end_line();
}
static void table_rule(void) {
  /* The widths match the cells that row prints: 135 characters and nine borders make 144. */
  static const int cells[] = {5, 15, 20, 19, 19, 19, 19, 19};
  put("+", 1);
  for (int i = 0; i < 8; ++i) {
    repeat('-', (size_t)cells[i]);
    put("+", 1);
  }
  end_line();
}

/* The words of `text` in lines of at most `cell` characters. */
static int wrap(const char* text, size_t cell, const char* starts[], size_t lengths[], int most) {
  int count = 0;
  const char* p = text;
  /* Lines beyond `most` are dropped. The starts point into text, which must stay in place while
     they are used. */
  while (*p && count < most) {
    while (*p == ' ') ++p;
    if (!*p) break;
    const char *start = p, *end = p;
    size_t w = 0;
    for (const char* q = p; *q;) {
      const char* word = q;
      while (*q && *q != ' ') ++q;
      size_t ww = width(word, (size_t)(q - word));
      /* Only a later word can be refused, so each line takes at least one and the loop moves on.
         In 15 characters "Venda de mercadoria" gives "Venda de", as the third word would make 19. */
      if (w > 0 && w + 1 + ww > cell) break;
      w += (w > 0) + ww;
      /* end stops at the last word taken and p at the next one, so the spaces at the break belong
         to neither line. */
      end = q;
      while (*q == ' ') ++q;
      p = q;
      if (w >= cell) break;
    }
    if (end == start) { /* one word longer than the cell */
      end = start + cell;
      p = end;
    }
    starts[count] = start;
    lengths[count++] = (size_t)(end - start);
  }
  return count;
}

/* Prints one table row over as many lines as the wrapped description takes. With sums NULL the
   amount cells stay blank. */
static void row(const char* cfop, const char* text, const char* account, const double* sums) {
  const char* starts[16];
  size_t lengths[16];
  int n = wrap(text, 15, starts, lengths, 16);
  /* An empty description still needs one line for the code and amounts. */
  if (n == 0) n = 1, starts[0] = "", lengths[0] = 0;
  /* Reserves all lines at once, so a row is not split between pages. */
  need(n);
  char code[16];
  size_t len = strlen(cfop);
  /* "5102" becomes "5.102", which fills the cell of 5. The " ***" of the totals starts with a
     space and stays as it is. */
  if (len >= 4 && cfop[0] != ' ')
    snprintf(code, sizeof code, "%c.%s", cfop[0], cfop + 1);
  else
    snprintf(code, sizeof code, "%s", cfop);
  for (int i = 0; i < n; ++i) {
    put("|", 1);
    if (i == 0)
      left(code, strlen(code), 5);
    else
      pad(5);
    put("|", 1);
    left(starts[i], lengths[i], 15);
    put("|", 1);
    if (i == 0)
      left(account, strlen(account), 20);
    else
      pad(20);
    put("|", 1);
    for (int k = 0; k < 5; ++k) {
      /* The amounts stand on the last line: "Total Outro Estado" wraps after "Outro", so they
         appear beside "Estado". */
      if (i == n - 1 && sums)
        amount(sums[k], 19);
      else
        pad(19);
      put("|", 1);
    }
    end_line();
  }
}

/* Prints the table of one origin from a run that may hold both. With no group of that origin it
   still prints the page and a total of zero. */
static void movement(const struct group* first, const struct group* end, char origin) {
  /* Set before page_header, which prints it. */
  page_title = origin == 'A' ? "E N T R A D A S" : "S A Í D A S";
  page_header();
  table_rule();
  /* The length is in bytes: 64 characters, of which "ç" and "ã" take two bytes each. */
  put("|CFOP |   Descrição   |       Conta        |       Valor       |", 66);
  put(origin == 'A'
          ? "   Operações com Crédito do Imposto    |   Operações sem Crédito do Imposto    |"
          : "    Operações com Débito do Imposto    |    Operações sem Débito do Imposto    |",
      strlen("   Operações com Crédito do Imposto    |   Operações sem Crédito do Imposto    |"));
  end_line();
  table_rule();
  static const char* const subtotal[] = {"Total No Estado", "Total Outro Estado", "Total Exterior"};
  /* part collects the current first digit and is cleared at each change; total runs through the
     table. */
  double total[5] = {0}, part[5] = {0};
  char digit = 0;
  for (const struct group* g = first; g < end; ++g) {
    if (g->origin != origin) continue;
    /* A new first digit closes the one before. This relies on the sorted codes; digit is still 0
       at the first row, so no subtotal comes before it. */
    if (digit && g->cfop[0] != digit) {
      /* Digits 1 and 5 give caption 0, 2 and 6 give 1, 3 and 7 give 2. For 4 and 8 k is 3, and the
         third caption is used. */
      int k = (digit - '1') % 4;
      row(" ***", subtotal[k < 3 ? k : 2], "", part);
      row("", "", "", NULL);
      memset(part, 0, sizeof part);
    }
    digit = g->cfop[0];
    row(g->cfop, describe(g->cfop), g->account, g->sums);
    for (int k = 0; k < 5; ++k) part[k] += g->sums[k], total[k] += g->sums[k];
  }
  /* The last digit has no change after it, so its subtotal is printed here, unless the table had
     no rows. */
  if (digit) {
    int k = (digit - '1') % 4;
    row(" ***", subtotal[k < 3 ? k : 2], "", part);
  }
  row(" ***", "Total Geral", "", total);
  rule('-');
}

/* 125 characters of label and 19 of amount end at column 144, under the rules. */
static void line_value(const char* label, double value) {
  need(1);
  char text[200];
  size_t w = width(label, strlen(label));
  put(label, strlen(label));
  pad(w < 125 ? 125 - w : 0);
  int n = snprintf(text, sizeof text, "%s", "");
  (void)n;
  amount(value, 19);
  end_line();
}

static void assessment(const struct group* first, const struct group* end) {
  double debit = 0, credit = 0, billing = 0;
  for (const struct group* g = first; g < end; ++g) {
    /* Origin 'B' adds its VALORICMS to the debit and its VALORCONTABIL to the billing; other
       origins add to the credit. */
    if (g->origin == 'B')
      debit += g->sums[2], billing += g->sums[0];
    else
      credit += g->sums[2];
  }
  page_title = NULL;
  page_header();
  static const char* const heads[] = {"DÉBITO DO IMPOSTO", "CRÉDITO DO IMPOSTO",
                                      "APURAÇÃO DOS SALDOS", "INFORMAÇÕES COMPLEMENTARES"};
  centered(heads[0], 144);
  rule('-');
  line_value(" 1.   Por saídas com débito do imposto", debit);
  /* The lines given 0 have no source in the query, so each subtotal equals the one summed figure
     above it. */
  line_value(" 2.   Outros débitos", 0);
  line_value(" 3.   Estornos de créditos", 0);
  line_value(" 4.   Subtotal", debit);
  rule('-');
  centered(heads[1], 144);
  rule('-');
  line_value(" 5.   Por entradas com crédito do imposto", credit);
  line_value(" 6.   Outros créditos", 0);
  line_value(" 7.   Estornos de débitos", 0);
  line_value(" 8.   Subtotal", credit);
  line_value(" 9.   Saldo credor do período anterior", 0);
  line_value(" 10.  Total", credit);
  rule('-');
  centered(heads[2], 144);
  rule('-');
  double balance = debit - credit;
  line_value(" 11.  Saldo devedor (débito menos crédito)", balance > 0 ? balance : 0);
  line_value(" 12.  Deduções", 0);
  line_value(" 13.  Imposto a recolher", balance > 0 ? balance : 0);
  line_value(" 14.  Saldo credor (crédito menos débito) a transportar para o período seguinte",
             balance < 0 ? -balance : 0);
  rule('-');
  centered(heads[3], 144);
  rule('-');
  line_value(" 15.  Faturamento do período", billing);
  rule('-');
}

/* Always starts a page of its own. The two totals are added here, as the table stores only their
   parts. */
static void state_page(const struct state_sums* s) {
  page_title = NULL;
  page_header();
  char title[96];
  snprintf(title, sizeof title, "I C M S  -  S U B S T I T U I Ç Ã O   T R I B U T Á R I A  -  %s",
           s->state);
  centered(title, 144);
  rule('-');
  line_value(" 01 - Base de cálculo do ICMS ST nas entradas", s->sums[0]);
  line_value(" 02 - ICMS ST nas entradas", s->sums[1]);
  line_value(" 03 - Base de cálculo do ICMS ST nas saídas", s->sums[2]);
  line_value(" 04 - ICMS ST retido nas saídas", s->sums[3]);
  rule('-');
  line_value(" 01 - DIFAL nas saídas", s->sums[4]);
  line_value(" 02 - DIFAL nas entradas", s->sums[5]);
  line_value(" 03 - Total do DIFAL", s->sums[4] + s->sums[5]);
  line_value(" 04 - FCP nas saídas", s->sums[6]);
  line_value(" 05 - FCP nas entradas", s->sums[7]);
  line_value(" 06 - Total do FCP", s->sums[6] + s->sums[7]);
  rule('-');
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "uso: text_floor BANCO PRIMEIRO-DIA DIA-SEGUINTE SAIDA\n");
    return 2;
  }
  sqlite3* db;
  /* A failed open usually still yields a handle that carries the error text, so db can go to die. */
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, NULL) != SQLITE_OK)
    die("open", db);
  sqlite3_stmt* stmt;
  if (sqlite3_prepare_v2(db,
                         "SELECT CODIGOEMPRESA, CODIGOESTAB, NOMEESTAB, INSCRESTAD, INSCRFEDERAL, "
                         "SIGLAESTADO FROM ESTAB ORDER BY 1, 2",
                         -1, &stmt, NULL) != SQLITE_OK)
    die("ESTAB", db);
  /* Runs parallel to estabs: home[i] is the state of estabs[i], so both must grow together. */
  char(*home)[8] = NULL;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    estabs = grow(estabs, (estab_count + 1) * sizeof *estabs);
    home = grow(home, (estab_count + 1) * sizeof *home);
    /* Taken after grow, which may have moved the array. */
    struct estab* e = &estabs[estab_count];
    e->company = sqlite3_column_int(stmt, 0);
    e->code = sqlite3_column_int(stmt, 1);
    /* Copied because SQLite's text is valid only until the next step. */
    copy_text(e->name, sizeof e->name, sqlite3_column_text(stmt, 2));
    copy_text(e->ie, sizeof e->ie, sqlite3_column_text(stmt, 3));
    copy_text(e->cnpj, sizeof e->cnpj, sqlite3_column_text(stmt, 4));
    copy_text(home[estab_count], sizeof home[0], sqlite3_column_text(stmt, 5));
    ++estab_count;
  }
  sqlite3_finalize(stmt);
  if (sqlite3_prepare_v2(db, "SELECT CODIGOCFOP, DESCRCFOP FROM CFOP", -1, &stmt, NULL) !=
      SQLITE_OK)
    die("CFOP", db);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    codes = grow(codes, (code_count + 1) * sizeof *codes);
    copy_text(codes[code_count].code, sizeof codes->code, sqlite3_column_text(stmt, 0));
    copy_text(codes[code_count].text, sizeof codes->text, sqlite3_column_text(stmt, 1));
    ++code_count;
  }
  sqlite3_finalize(stmt);
  /* describe searches by halving, so the sort must come before any printing. */
  qsort(codes, code_count, sizeof *codes, compare_codes);

  /* The year's entries, in table order. */
  if (sqlite3_prepare_v2(db,
                         "SELECT CODIGOEMPRESA, CODIGOESTAB, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
                         "CONTACTBLIVRO, VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, "
                         "OUTRASICMS, SIGLAESTADO, BASEICMSST, VALORICMSST, VALORDIFAL, VALORFCP "
                         "FROM LCTOFIS NOT INDEXED WHERE DATALCTOFIS >= ?1 AND DATALCTOFIS < ?2",
                         -1, &stmt, NULL) != SQLITE_OK)
    die("LCTOFIS", db);
  /* SQLITE_STATIC makes no copy, which is fine as argv outlives the statement. The second date
     itself is excluded. */
  sqlite3_bind_text(stmt, 1, argv[2], -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, argv[3], -1, SQLITE_STATIC);
  long rows = 0;
  /* atoi stops at the hyphen. This one year heads every page, so the range should lie within it. */
  int year = atoi(argv[2]);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    ++rows;
    int company = sqlite3_column_int(stmt, 0), code = sqlite3_column_int(stmt, 1);
    const char* date = (const char*)sqlite3_column_text(stmt, 2);
    /* "2020-03-15" read from its sixth character gives 3. A missing or short date counts as
       January. */
    int month = date && strlen(date) >= 7 ? atoi(date + 5) : 1;
    const char* origin = (const char*)sqlite3_column_text(stmt, 3);
    const char* cfop = (const char*)sqlite3_column_text(stmt, 4);
    const char* account = (const char*)sqlite3_column_text(stmt, 5);
    char o = origin ? origin[0] : 'A';
    /* The book lists the codes by their first four digits. */
    char code4[5];
    /* The size of 5 keeps four characters, so "510201" and "510202" both add to "5102". */
    snprintf(code4, sizeof code4, "%s", cfop ? cfop : "");
    struct group* g = group_of(company, code, month, o, code4, account ? account : "");
    /* Columns 6 to 10 go to sums 0 to 4. */
    for (int k = 0; k < 5; ++k) g->sums[k] += sqlite3_column_double(stmt, 6 + k);
    const char* state = (const char*)sqlite3_column_text(stmt, 11);
    char uf[8];
    /* An entry without a state takes its establishment's own; if that is unknown too, the key is
       empty. */
    if (state && *state) {
      snprintf(uf, sizeof uf, "%s", state);
    } else {
      const struct estab* e = find_estab(company, code);
      snprintf(uf, sizeof uf, "%s", e ? home[e - estabs] : "");
    }
    double st = sqlite3_column_double(stmt, 12), vst = sqlite3_column_double(stmt, 13);
    double difal = sqlite3_column_double(stmt, 14), fcp = sqlite3_column_double(stmt, 15);
    /* Entries with all four figures zero create no record, so a state without figures gets no
       page. */
    if (st != 0 || vst != 0 || difal != 0 || fcp != 0) {
      struct state_sums* s = state_of(company, code, month, uf);
      int exit = o == 'B';
      /* An exit with ST base 100 adds it to slot 2, an entry to slot 0. DIFAL and FCP have the
         exit slot first. */
      s->sums[exit ? 2 : 0] += st;
      s->sums[exit ? 3 : 1] += vst;
      s->sums[exit ? 4 : 5] += difal;
      s->sums[exit ? 6 : 7] += fcp;
    }
  }
  /* The statement goes first, because sqlite3_close refuses while one is open. */
  sqlite3_finalize(stmt);
  sqlite3_close(db);

  /* Packed and sorted, then printed an establishment and month at a time. */
  size_t n = 0;
  /* Packs in place: n never passes i, so no unread slot is overwritten. Slots no longer match the
     hashes, so group_of must not be called after this. */
  for (size_t i = 0; i < group_slots; ++i)
    if (groups[i].used) groups[n++] = groups[i];
  qsort(groups, n, sizeof *groups, compare_groups);
  size_t ns = 0;
  for (size_t i = 0; i < state_slots; ++i)
    if (states[i].used) states[ns++] = states[i];
  qsort(states, ns, sizeof *states, compare_states);

  out = fopen(argv[4], "wb");
  if (!out) die("output", NULL);
  buf = grow(NULL, OUT_CHUNK);
  size_t s = 0;
  for (size_t i = 0; i < n;) {
    /* j ends one past the groups that share company, code and month with group i. */
    size_t j = i;
    while (j < n && groups[j].company == groups[i].company && groups[j].code == groups[i].code &&
           groups[j].month == groups[i].month)
      ++j;
    /* Groups of an establishment that is not in ESTAB are passed over and print nothing. */
    page_estab = find_estab(groups[i].company, groups[i].code);
    if (page_estab) {
      page_month = groups[i].month;
      page_year = year;
      movement(&groups[i], &groups[j], 'A');
      movement(&groups[i], &groups[j], 'B');
      assessment(&groups[i], &groups[j]);
      /* Skips records of earlier keys, such as those of groups passed over. The key's empty state
         sorts before any other, so the walk stops at the first record of this establishment and
         month. */
      while (s < ns && compare_states(&(struct state_sums){.company = groups[i].company,
                                                           .code = groups[i].code,
                                                           .month = groups[i].month},
                                      &states[s]) > 0)
        ++s;
      for (; s < ns && states[s].company == groups[i].company && states[s].code == groups[i].code &&
             states[s].month == groups[i].month;
           ++s)
        state_page(&states[s]);
    }
    i = j;
  }
  /* Ends the last page, since page_header writes a form feed only before a later one. */
  put("\f", 1);
  flush_out();
  /* Read after flush_out, so the position covers every byte. */
  long bytes = ftell(out);
  /* Checked because stdio may write its last bytes only here. */
  if (fclose(out) != 0) die("close", NULL);
  printf("floor: %ld rows, %ld lines, %ld bytes, %ld pages\n", rows, lines, bytes, pages);
  free(buf);
  free(groups);
  free(states);
  free(estabs);
  free(home);
  free(codes);
  return 0;
}
