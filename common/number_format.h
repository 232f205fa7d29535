// Number fields of the record layer. Each writes exactly `width` characters at dst
// (asterisks when the value does not fit) and returns width.
#pragma once

int format_integer(char* dst, int width, int min_digits, long long value);   // Iw, Iw.m
int format_fixed(char* dst, int width, int decimals, double value);           // Fw.d
int format_general(char* dst, int width, int digits, double value);           // Gw.d
int format_exponent(char* dst, int width, int digits, double value);          // Ew.d
// The 24-column real item of free-form records.
void format_free_real(char* dst24, double value);
