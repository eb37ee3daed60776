import { describe, expect, it } from 'vitest';
import { GameNameCallError, SocialCallError, gameNameFailure, socialFailure } from './callFailure';

describe('module call failures', () => {
  it('keep each service its own optional text', () => {
    const record = { code: 'RATE_LIMITED', status: 429, retryAfterSecs: 30, inviteStatus: 'expired', rule: 'length' };
    expect(socialFailure(record)).toEqual({ code: 'RATE_LIMITED', status: 429, retryAfterSecs: 30, inviteStatus: 'expired' });
    expect(gameNameFailure(record)).toEqual({ code: 'RATE_LIMITED', status: 429, retryAfterSecs: 30, rule: 'length' });
  });

  it('read their own errors and nothing else', () => {
    const social = new SocialCallError({ code: 'NOT_FRIENDS', status: 403 });
    const name = new GameNameCallError({ code: 'NAME_TAKEN', status: 409 });
    expect(socialFailure(social)).toBe(social.failure);
    expect(gameNameFailure(name)).toBe(name.failure);
    for (const other of [name, 'CORE_X', null, { code: 1, status: 0 }, { code: 'X' }]) {
      expect(socialFailure(other)).toEqual({ code: 'UNKNOWN', status: 0 });
    }
    expect(gameNameFailure(social)).toEqual({ code: 'UNKNOWN', status: 0 });
    expect(gameNameFailure({ code: 'X', status: 1, rule: 5 })).toEqual({ code: 'X', status: 1 });
  });
});
