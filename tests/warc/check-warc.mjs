// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a WARC with warcio and checks it: every record is read, every digest holds, requests
// and their answers pair up, warcio's own indexes agree with the file and with the CDXJ index
// beside it, and the listed answers are the expected bytes.
//   node check-warc.mjs WARCIO_DIR WARC [EXPECTED_TSV]
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { createReadStream, existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [warcioDir, warcPath, expectedPath] = process.argv.slice(2);
const warcioRoot = path.join(warcioDir, 'node_modules', 'warcio');
const { WARCParser } = await import(pathToFileURL(path.join(warcioRoot, 'dist', 'index.js')));
const warcioCli = path.join(warcioRoot, 'dist', 'cli.js');

const problems = [];
const problem = (text) => problems.push(text);

function base32(bytes) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  let out = '', buffer = 0, bits = 0;
  for (const byte of bytes) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      out += alphabet[(buffer >>> (bits - 5)) & 31];
      bits -= 5;
    }
    buffer &= 0xff;
  }
  if (bits > 0) out += alphabet[(buffer << (5 - bits)) & 31];
  while (out.length % 8) out += '=';
  return out;
}
const sha1 = (bytes) => 'sha1:' + base32(createHash('sha1').update(bytes).digest());

function splitHttp(block) {
  const end = Buffer.from(block).indexOf('\r\n\r\n');
  if (end < 0) return null;
  return { head: Buffer.from(block.subarray(0, end)).toString('latin1'), payload: block.subarray(end + 4) };
}

// Every record, read with warcio's parser; the block as it stands in the file.
const records = [];
const parser = new WARCParser(createReadStream(warcPath), { parseHttp: false });
for await (const record of parser) {
  const headers = record.warcHeaders.headers;
  const block = await record.readFully(false);
  const r = {
    type: record.warcType,
    id: headers.get('WARC-Record-ID'),
    to: headers.get('WARC-Concurrent-To'),
    uri: record.warcTargetURI,
    offset: parser.offset,
  };
  const where = `${r.type} record at ${r.offset} (${r.uri ?? 'no address'})`;
  if (Number(headers.get('Content-Length')) !== block.length) problem(`${where}: length differs`);
  if (headers.get('WARC-Block-Digest') !== sha1(block)) problem(`${where}: block digest differs`);
  if (r.type === 'request' || r.type === 'response') {
    const http = splitHttp(block);
    if (!http) {
      problem(`${where}: no HTTP head`);
    } else {
      if (headers.get('WARC-Payload-Digest') !== sha1(http.payload)) problem(`${where}: payload digest differs`);
      r.status = r.type === 'response' ? Number(http.head.split(' ')[1]) : 0;
      r.payloadDigest = sha1(http.payload).slice(5);
      r.payloadLength = http.payload.length;
    }
  }
  records.push(r);
}
if (records[0]?.type !== 'warcinfo') problem('the first record is not the warcinfo');

// Requests and their answers name each other.
const byId = new Map(records.map((r) => [r.id, r]));
let pairs = 0;
for (const r of records) {
  if (r.type === 'request') {
    const answer = byId.get(r.to);
    if (!answer || answer.to !== r.id || !['response', 'metadata'].includes(answer.type))
      problem(`request ${r.id} for ${r.uri} has no answer naming it`);
    else pairs++;
  } else if (r.type === 'response') {
    const request = byId.get(r.to);
    if (!request || request.type !== 'request' || request.to !== r.id) problem(`response ${r.id} has no request naming it`);
  }
}

// warcio's own commands read the same file.
const run = (...args) => execFileSync(process.execPath, [warcioCli, ...args, warcPath], { encoding: 'utf8', maxBuffer: 1 << 30 });
const indexed = run('index').trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
if (indexed.length !== records.length) problem(`warcio index lists ${indexed.length} records, the parser read ${records.length}`);
indexed.forEach((entry, i) => {
  if (Number(entry.offset) !== records[i]?.offset || entry['warc-type'] !== records[i]?.type)
    problem(`warcio index entry ${i} (${entry['warc-type']} at ${entry.offset}) differs`);
});

// warcio's CDXJ of the file and ours beside it hold the same lines.
const fields = ['url', 'mime', 'status', 'digest', 'length', 'offset'];
const normalise = (text) =>
  text.trim().split('\n').filter(Boolean).map((line) => {
    const [urlkey, timestamp, ...json] = line.split(' ');
    const data = JSON.parse(json.join(' '));
    return [urlkey, timestamp, ...fields.map((f) => `${f}=${data[f]}`), path.basename(data.filename)].join(' ');
  }).sort();
const theirs = normalise(run('cdx-index'));
const indexPath = warcPath.replace(/\.warc\.gz$/, '.cdxj');
if (!existsSync(indexPath)) problem(`no index at ${indexPath}`);
else {
  const ours = normalise(readFileSync(indexPath, 'utf8'));
  if (JSON.stringify(ours) !== JSON.stringify(theirs))
    problem(`the CDXJ index differs from warcio's:\n  ours:   ${ours.join('\n          ')}\n  warcio: ${theirs.join('\n          ')}`);
  const responses = records.filter((r) => r.type === 'response').length;
  if (ours.length !== responses) problem(`the CDXJ index has ${ours.length} lines for ${responses} responses`);
}

// The answers listed are kept byte for byte.
let expectedCount = 0;
if (expectedPath) {
  for (const line of readFileSync(expectedPath, 'utf8').split('\n').filter(Boolean)) {
    const [url, digest, length] = line.split('\t');
    const kept = records.filter((r) => r.type === 'response' && r.uri === url && r.status === 200);
    if (kept.length === 0) problem(`no response for ${url}`);
    for (const r of kept)
      if (r.payloadDigest !== digest || r.payloadLength !== Number(length))
        problem(`the response for ${url} is not the bytes the service sent`);
    expectedCount++;
  }
}

if (problems.length) {
  console.error(`${warcPath}:\n- ${problems.join('\n- ')}`);
  process.exit(1);
}
console.log(`${warcPath}: ${records.length} records read, digests hold, ${pairs} requests answered,` +
  ` the CDXJ index matches warcio's, ${expectedCount} answers byte for byte`);
