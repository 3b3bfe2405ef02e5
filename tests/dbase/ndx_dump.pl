#!/usr/bin/perl
# Reads an .ndx file with XBase::Index (a reader we did not write) and prints what it finds:
#   entry <key> <recno>    every entry, in the order the reader walks the tree
#   seek <value> <key> <recno>   for each value after the file name: the first entry the
#                                reader positions on (prepare_select_eq, then fetch)
# Keys are printed as hex for character indexes ("char") and with 17 digits for numeric and
# date indexes ("num"); seek values are given the same way.
use strict;
use warnings;
use XBase::Index;

my ($file, $type, @seeks) = @ARGV;
die "usage: ndx_dump.pl FILE char|num [SEEK...]\n" unless defined $type;
my $index = XBase::Index->new($file) or die "cannot open $file: " . XBase::Index->errstr . "\n";

sub show {
    my ($key) = @_;
    return $type eq 'char' ? unpack('H*', $key) : sprintf('%.17g', $key);
}

$index->prepare_select;
while (my ($key, $recno) = $index->fetch) {
    print 'entry ', show($key), " $recno\n";
}
for my $seek (@seeks) {
    my $value = $type eq 'char' ? pack('H*', $seek) : $seek + 0;
    $index->prepare_select_eq($value);
    my ($key, $recno) = $index->fetch;
    print "seek $seek ", (defined $recno ? show($key) . " $recno" : 'none 0'), "\n";
}
