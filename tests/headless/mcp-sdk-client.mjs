// The tool server seen by the official MCP client library: start it over
// stdio, initialise, list and call tools, and check the errors it raises.
// Usage: node mcp-sdk-client.mjs /path/to/ostralyn

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { ErrorCode, McpError } from '@modelcontextprotocol/sdk/types.js';

const binary = process.argv[2];
assert.ok(binary, 'usage: node mcp-sdk-client.mjs OSTRALYN');

async function connect(database) {
  const transport = new StdioClientTransport({
    command: binary,
    args: ['--mcp'],
    env: { VT_DB: database, TZ: 'Europe/Berlin' },
    stderr: 'inherit',
  });
  // Initialise with the protocol version the server speaks, and note what it answers.
  let negotiated = null;
  const send = transport.send.bind(transport);
  transport.send = (message, options) => {
    if (message.method === 'initialize') message.params.protocolVersion = '2025-06-18';
    return send(message, options);
  };
  transport.setProtocolVersion = (version) => { negotiated = version; };
  const client = new Client({ name: 'ostralyn-ci', version: '1.0.0' });
  await client.connect(transport);
  assert.equal(negotiated, '2025-06-18');
  assert.equal(client.getServerVersion().name, 'ostralyn');
  return client;
}

function text(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return JSON.parse(result.content[0].text);
}

async function rejectsWith(promise, message) {
  await assert.rejects(promise, (error) => {
    assert.ok(error instanceof McpError, `not an McpError: ${error}`);
    assert.equal(error.code, ErrorCode.InvalidParams);
    assert.match(error.message, message);
    return true;
  });
}

const folder = mkdtempSync(join(tmpdir(), 'ostralyn-mcp-'));
try {
  const database = join(folder, 'keywords.sqlite');
  let client = await connect(database);

  const { tools } = await client.listTools();
  assert.equal(tools.length, 19);
  assert.deepEqual(tools.slice(0, 4).map((t) => t.name), ['list_apps', 'add_app', 'list_keywords', 'track_keywords']);
  assert.ok(tools.every((t) => t.inputSchema.additionalProperties === false));

  const apps = await client.callTool({ name: 'list_apps', arguments: {} });
  assert.equal(apps.isError, false);
  assert.deepEqual(text(apps), { apps: [], ok: true });

  const notAdded = await client.callTool({ name: 'track_keywords', arguments: { app_id: '42', terms: ['cat'] } });
  assert.equal(notAdded.isError, true);
  assert.match(notAdded.content[0].text, /^Add this app first/);

  await rejectsWith(client.callTool({ name: 'no_such_tool', arguments: {} }), /Unknown tool: no_such_tool/);
  await rejectsWith(client.callTool({ name: 'list_keywords', arguments: {} }),
    /Missing required or unknown tool argument/);
  await client.close();

  // The same server on a database with an added app.
  execFileSync('sqlite3', [database, "INSERT INTO added_apps VALUES ('42','Snap',NULL,'us','2026-01-01')"]);
  client = await connect(database);
  const tracked = await client.callTool({
    name: 'track_keywords', arguments: { app_id: '42', country: 'us', terms: ['Photo  Editor', 'cat'] },
  });
  assert.equal(tracked.isError, false);
  assert.deepEqual(text(tracked), { added: 2, dropped: 0, ok: true, tracked: 2 });

  const listed = await client.callTool({ name: 'list_keywords', arguments: { app_id: '42' } });
  assert.equal(listed.isError, false);
  assert.deepEqual(text(listed).terms.map((t) => t.term).sort(), ['cat', 'photo editor']);
  await client.close();
  console.log('MCP client checks passed');
} finally {
  rmSync(folder, { recursive: true, force: true });
}
